// The names the framework's programs are written with, on top of the
// platform's types: 8-bit text, handler markers, geometry classes.
#pragma once

#include <cstddef>

#include "platform/api/types.h"

using TCHAR = char;
using LPCTSTR = const char*;
using LPTSTR = char*;

#ifndef NULL
#define NULL nullptr
#endif

// Marks message handlers in class declarations; it expands to nothing.
#define afx_msg

struct CCreateContext;

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(int x0, int y0) : POINT{x0, y0} {}
};

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(int cx0, int cy0) : SIZE{cx0, cy0} {}
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    operator const RECT*() const { return this; }
    operator RECT*() { return this; }
};
