// The shaping parameters of a run of Mongolian text.
#include "zentor/VkVaryCodeParam.h"

CVkVaryCodeParam::CVkVaryCodeParam() { InitData(); }

// Copies both fields straight from the source without going through InitData, so a copy matches
// its source field by field.
CVkVaryCodeParam::CVkVaryCodeParam(const CVkVaryCodeParam& other)
    : MngFontLigature(other.MngFontLigature), MngFontID(other.MngFontID) {}

CVkVaryCodeParam& CVkVaryCodeParam::operator=(const CVkVaryCodeParam& other) {
  MngFontLigature = other.MngFontLigature;
  MngFontID = other.MngFontID;
  return *this;
}

// ClearData only calls InitData, so destruction just sets both fields back to 0.
CVkVaryCodeParam::~CVkVaryCodeParam() { ClearData(); }

// Returns the stored value unchanged, so any value passed to SetMngFontLigature, not only 0 or 1,
// comes back as given.
int CVkVaryCodeParam::IsMngFontLigature() const { return MngFontLigature; }
int CVkVaryCodeParam::GetMngFontID() const { return MngFontID; }
void CVkVaryCodeParam::SetMngFontLigature(int ligature) { MngFontLigature = ligature; }
void CVkVaryCodeParam::SetMngFontID(int fontId) { MngFontID = fontId; }

void CVkVaryCodeParam::InitData() {
  MngFontLigature = 0;
  MngFontID = 0;
}

void CVkVaryCodeParam::ClearData() { InitData(); }
