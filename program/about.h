// The About box: the program's name, a credit line and the version, with a
// picture. The main window fills its texts and shows it.
#pragma once

#include <string>

#include <QDialog>

#include "app/main_window.h"

class QLabel;
class QPushButton;

class TAboutForm final : public QDialog, public TAboutBox {
public:
    // ApplicationPath: the program's directory with its final separator; the
    // picture is graphics/about.png there.
    explicit TAboutForm(const std::string& ApplicationPath, QWidget* Parent = nullptr);

    void SetTexts(const std::string& Caption, const std::string& AppName, const std::string& Copyright,
                  const std::string& Version) override;
    void ShowModalOver(QWidget* Owner) override;
    void CloseButtonClick();

    QLabel* Image1;
    QLabel* LblProgName;
    QLabel* LblCopyright;
    QLabel* LblVersion;
    QPushButton* CloseButton;

private:
    void FitWidth();
};
