// The window's side of the conversions: View > Arrange states and the Tools
// menu's expression, complement and combination items. Made once beside the
// window's own menus; texts follow the language each time a menu opens.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class TApplicationControl;

class TConversionActions final : public QObject {
public:
    TConversionActions(QObject* Owner, TApplicationControl& Control, QMenu* View, QMenu* Tools);

private:
    void ApplyTexts();
    void EnableItems();
    TApplicationControl& Control;
    QAction *Arrange, *Equivalent, *FromExpression, *Expression, *Complement;
    QMenu* Combine;
    QAction *Union, *Intersection, *Difference, *SymmetricDifference;
};
