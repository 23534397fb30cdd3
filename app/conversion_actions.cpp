#include "app/conversion_actions.h"

#include <QMenu>

#include "app/appcontrol.h"
#include "app/machine_conversions.h"

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

QAction* NamedAction(QMenu* Menu, const char* Name)
{
    QAction* Action = Menu->addAction(QString());
    Action->setObjectName(Name);
    return Action;
}

}  // namespace

TConversionActions::TConversionActions(QObject* Owner, TApplicationControl& Control, QMenu* View, QMenu* Tools)
    : QObject(Owner), Control(Control)
{
    View->addSeparator();
    Arrange = NamedAction(View, "MMArrangeStates");
    Equivalent = NamedAction(View, "MMEquivalentStates");
    Tools->addSeparator();
    FromExpression = NamedAction(Tools, "MMMachineFromExpression");
    Expression = NamedAction(Tools, "MMExpressionOfMachine");
    Complement = NamedAction(Tools, "MMComplement");
    Combine = Tools->addMenu(QString());
    Combine->setObjectName("MMCombineWith");
    Union = NamedAction(Combine, "MMCombineUnion");
    Intersection = NamedAction(Combine, "MMCombineIntersection");
    Difference = NamedAction(Combine, "MMCombineDifference");
    SymmetricDifference = NamedAction(Combine, "MMCombineSymmetricDifference");

    connect(Arrange, &QAction::triggered, this, [this] { TMachineConversions(this->Control).ArrangeStates(); });
    connect(Equivalent, &QAction::triggered, this,
            [this] { TMachineConversions(this->Control).ShowEquivalentStates(); });
    connect(FromExpression, &QAction::triggered, this,
            [this] { TMachineConversions(this->Control).MachineFromExpression(); });
    connect(Expression, &QAction::triggered, this, [this] { TMachineConversions(this->Control).ShowExpression(); });
    connect(Complement, &QAction::triggered, this, [this] { TMachineConversions(this->Control).Complement(); });
    const std::pair<QAction*, TSetOperation> Operations[] = {{Union, TSetOperation::Union},
                                                             {Intersection, TSetOperation::Intersection},
                                                             {Difference, TSetOperation::Difference},
                                                             {SymmetricDifference, TSetOperation::SymmetricDifference}};
    for (const auto& [Action, Operation] : Operations)
        connect(Action, &QAction::triggered, this, [this, Operation = Operation] {
            TFileDialog Dialog;
            TMachineConversions(this->Control).CombineWith(Dialog, Operation);
        });
    for (QMenu* Menu : {View, Tools})
        connect(Menu, &QMenu::aboutToShow, this, [this] {
            ApplyTexts();
            EnableItems();
        });
    ApplyTexts();
}

void TConversionActions::ApplyTexts()
{
    Arrange->setText(Q(Control.GetText("view_arrange")));
    Equivalent->setText(Q(Control.GetText("view_equivalent")));
    FromExpression->setText(Q(Control.GetText("tools_from_expression")));
    Expression->setText(Q(Control.GetText("tools_expression")));
    Complement->setText(Q(Control.GetText("tools_complement")));
    Combine->setTitle(Q(Control.GetText("tools_combine")));
    Union->setText(Q(Control.GetText("tools_combine_union")));
    Intersection->setText(Q(Control.GetText("tools_combine_intersection")));
    Difference->setText(Q(Control.GetText("tools_combine_difference")));
    SymmetricDifference->setText(Q(Control.GetText("tools_combine_symmetric_difference")));
}

void TConversionActions::EnableItems()
{
    const bool Usable = Control.HasMachine() && !Control.Anim.Running;
    for (QAction* Action : {Arrange, Equivalent, Expression, Complement}) Action->setEnabled(Usable);
    Combine->setEnabled(Usable);
    FromExpression->setEnabled(!Control.Anim.Running);
}
