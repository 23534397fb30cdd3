// The machine in the Modern and Dark looks: states, transitions, labels and
// the first-state arrow drawn as vectors in the theme's colours. The Classic
// look keeps its pictures (machine_drawing.cpp); both share the layering and
// the culling of what lies outside the surface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class QColor;
class QPainter;
class TMachine;
class TState;
class TTransition;
class TViewMapping;
struct TTheme;
enum class TLook : std::uint8_t;

struct TModernCulling {
    std::function<bool(const TState&)> ShowsState;
    std::function<bool(const TTransition&)> ShowsTransition;
};

// Draws Machine (its lock held by the caller) without the animation markers,
// which the caller lays over the transitions and states.
void DrawModernTransitions(const TMachine& Machine, QPainter& Canvas, const TViewMapping& View, const TTheme& Theme,
                      const TModernCulling& Culling);
void DrawModernStates(const TMachine& Machine, QPainter& Canvas, const TViewMapping& View, const TTheme& Theme,
                      const TModernCulling& Culling);
void DrawModernFirstArrow(const TMachine& Machine, QPainter& Canvas, const TViewMapping& View, const TTheme& Theme);

// "q<Index>" inside a state, in any look.
void DrawStateNumber(QPainter& Canvas, const TViewMapping& View, const TState& State, std::size_t Index,
                     const TTheme& Theme);

// The fill of the class a state falls into, in any look; none while the
// classes are not shown or the state is alone in its class.
const QColor* StateClassFill(const TMachine& Machine, std::size_t Index, TLook Look);
