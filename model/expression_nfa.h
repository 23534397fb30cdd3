// Thompson's construction: a regular expression's ε-machine, as taught.
// Each symbol, class or "." is two states and one transition; a union, star,
// plus or optional adds at most two states and ε transitions; a
// concatenation links its parts with ε transitions; counted repetitions are
// expanded into copies. The first state starts, the last one accepts.
#pragma once

#include <memory>
#include <string_view>
#include <variant>

#include "model/regular_expression.h"

class TMachine;
class TPictureSource;

using TExpressionNfaResult = std::variant<std::unique_ptr<TMachine>, TExpressionError>;

// States are placed on the grid in the order made; Options.MaxStates bounds
// the states ("regex_state_limit").
TExpressionNfaResult NfaOfExpression(std::string_view Expression, const TExpressionOptions& Options,
                                     const TPictureSource* GraphicLibrary = nullptr);
