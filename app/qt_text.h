// The program keeps its texts as UTF-8 bytes in std::string; Qt's widgets
// take QString. One conversion each way, for every file of the window side.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

inline QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

inline std::string ToBytes(const QString& Text) {
    const QByteArray Bytes = Text.toUtf8();
    return std::string(Bytes.constData(), static_cast<std::size_t>(Bytes.size()));
}
