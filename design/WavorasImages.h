#pragma once
// The palette images of the signal components: 24 x 24 pixels in the 16 standard colours on a
// transparent ground, drawn from a few shapes when asked for. Each shows what its component does:
// a wave for a signal, bars for a spectrum, a page with an arrow for the file reader and writer, a
// speaker and a microphone for sound output and input, a clock for the timer. A dialog's image is
// its component's under a title bar; a list's is its item's on a stack of cards.

#include "platform/ide/DesignIntf.h"

#include <string>
#include <vector>

// The class names that have an image, in palette order.
const std::vector<std::string>& WavorasImageClasses();
// The image of one of those classes (ignoring case); raises "No palette image for X" for another.
TPaletteImage WavorasPaletteImage(const std::string& ClassName);
