#pragma once

#include "DunmoCurveText.h"

// Why a curve's text or file was refused, in the words the editor shows and the command-line
// renderer prints, so both tell a user the same thing about the same file.
class DunmoCurveMessages
{
public:
    // `language` is the editor's: 0 English, 1 Spanish. Empty for a result with no problem.
    static juce::String describe (const DunmoCurveText::Result& result, int language = 0);
};
