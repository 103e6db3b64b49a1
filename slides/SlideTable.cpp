/*
 * Holds the slides as a constant table built into the program and gives callers a read-only view
 * of it. A slide's number is its position in the array, so inserting or moving a row renumbers the
 * slides after it, and the numbers in the row comments have to follow.
 */
#include "slides/SlideTable.h"

#include <array>

namespace engraving::slides {

namespace {

// Slide 0 shows only its text; every later slide opens an engraving into the main slot.
constexpr std::array<Slide, SlideCount> Slides = {{
    /* 0 */ {"", "", "", "", 1.0, 1, false, 0},
    /* 1 */ {"Demo1.enr", "", "", "", 1.0, 1, true, 0},
    /* 2 */ {"Demo2h.enr", "", "", "", 1.0, 1, true, 100},
    /* 3 */ {"Demo3.enr", "", "", "", 1.0, 1, false, 0},
    /* 4 */ {"Demo3.enr", "", "", "", 1.0, 20, false, 0},
    /* 5 */ {"Tree.enr", "", "", "", 1.0, 1, false, 0},
    /* 6 */ {"Tree1.enr", "", "", "", 1.0, 1, false, 100},
    /* 7 */ {"Film2.enr", "", "", "", 0.7, 8, false, 100},
    /* 8 */ {"Bull.enr", "", "Bull.bmp", "", 1.0, 1, true, 0},
    /* 9 */ {"Bull.enr", "", "Bull.bmp", "", 1.6, 20, false, 0},
    /* 10 */ {"Bull1.enr", "", "Bull.bmp", "", 1.6, 20, false, 0},
    /* 11 */ {"Bull2.enr", "", "", "", 1.0, 5, false, 50},
    /* 12 */ {"Giraf1.enr", "", "", "", 0.7, 1, false, 50},
    /* 13 */ {"Man1.enr", "", "Man.bmp", "", 1.0, 20, false, 0},
    /* 14 */ {"Shark.enr", "SharkTr.enr", "Shark.bmp", "SharkTr.bmp", 1.0, 1, true, 0},
    /* 15 */ {"Shark.enr", "SharkTr.enr", "Shark3d.bmp", "SharkTr3d.bmp", 1.0, 1, true, 0},
    /* 16 */ {"Chiken.enr", "", "", "", 0.4, 1, true, 0},
    /* 17 */ {"Chiken2.enr", "", "", "", 1.0, 1, false, 50},
}};

}  // namespace

// The span refers to the array itself, which lives as long as the program, so callers may keep it.
// SlideCount fixes the length of both, and a row too many does not compile.
std::span<const Slide, SlideCount> Table() { return Slides; }

}  // namespace engraving::slides
