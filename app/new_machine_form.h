// The small modal dialog that chooses the alphabet of a new machine from five
// symbol groups and hands their union to the controller.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "model/symbol_set.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class TNewMachineForm : public QDialog {
public:
    // Asked to create the machine (the controller's NewMachine); the dialog
    // closes only when it answers True.
    using TCreateMachine = std::function<bool(const TSymbolSet& Alphabet)>;

    explicit TNewMachineForm(TCreateMachine CreateMachine, QWidget* Parent = nullptr);

    // Sets every translated text (the caption, the instruction, the check
    // boxes, the hint and the buttons) and fits the layout to them.
    void ApplyTexts(const std::function<std::string(const std::string&)>& GetText);

    // The union of the checked groups, in the order of the check boxes.
    TSymbolSet CheckedAlphabet() const;
    // Offers the open assignment's alphabet as one more group, ticked, so
    // that Create alone gives the machine exactly that alphabet; an empty
    // set takes the offer away.
    void OfferAlphabet(const TSymbolSet& Alphabet);
    void BtnCreateClick();
    void BtnCancelClick();
    void ResetCheckBoxes();

    static TSymbolSet BinarySymbols();
    static TSymbolSet NumberSymbols();
    static TSymbolSet LowerCaseSymbols();
    static TSymbolSet UpperCaseSymbols();
    static TSymbolSet SpecialSymbols();
    // The special symbols as the dialog lists them.
    static constexpr const char* SpecialCharsText = "_+-=,.[]{}()@!?#$%^*/\\";

    QPushButton* BtnCreate;
    QPushButton* BtnCancel;
    QCheckBox* ChbAlpBinary;
    QCheckBox* ChbAlpNumbers;
    QCheckBox* ChbAlpLowerCaseLetters;
    QCheckBox* ChbAlpUpperCaseLetters;
    QCheckBox* ChbAlpSpecialChars;
    QCheckBox* ChbAlpAssignment;  // shown only while an alphabet is offered
    QGroupBox* GroupBox1;
    QLabel* InstructionLabel;
    QLabel* SpecialCharsHintLabel;
    QLabel* SpecialCharsLabel;

private:
    void LayOut();
    void ShowOfferText();
    TCreateMachine CreateMachine;
    TSymbolSet OfferedAlphabet;
    std::string OfferText;  // the translated label, "#symbols#" still in it
};
