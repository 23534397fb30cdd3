// Turning a point about the origin, in degrees clockwise on the screen.
// Shared by the transition geometry and the picture rotation.
#pragma once

// The point (X, Y) turned by +Angle about (0, 0), rounded to whole pixels.
void RotatePoint(int X, int Y, int& RX, int& RY, double Angle);
// The point (X, Y) turned by -Angle about (0, 0), rounded to whole pixels.
void RotatePointBack(int X, int Y, int& RX, int& RY, double Angle);
