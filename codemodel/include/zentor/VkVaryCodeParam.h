#pragma once
// The two shaping parameters of a run of Mongolian text; the editor's text
// buffer derives from this class.
#include "zentor/VkCode.h"

class ZENTOR_API CVkVaryCodeParam {
 public:
  CVkVaryCodeParam();
  CVkVaryCodeParam(const CVkVaryCodeParam& other);
  CVkVaryCodeParam& operator=(const CVkVaryCodeParam& other);
  virtual ~CVkVaryCodeParam();

  int IsMngFontLigature() const;
  int GetMngFontID() const;
  void SetMngFontLigature(int ligature);
  void SetMngFontID(int fontId);

  int MngFontLigature;  // run the ligature pass; default 0
  int MngFontID;        // the Mongolian font id that selects the ligature rules; default 0

 protected:
  void InitData();
  void ClearData();
};
