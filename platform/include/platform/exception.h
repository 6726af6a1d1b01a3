#pragma once
// The framework's exception classes.  As in the framework, exceptions are
// thrown as pointers to objects made with new; the handler that catches one
// calls Delete() when it is done with it:
//
//   try { ... } catch (CFileException* e) { ...; e->Delete(); }
#include <string>

#include "platform/windef.h"

class PLATFORM_API CException {
 public:
  virtual ~CException();
  // Frees the exception; call once from the handler that caught it.
  void Delete();
  // A readable description of the error (code page 936), cut to `size` bytes
  // with the terminator.  FALSE when there is none.
  virtual BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const;
};

class PLATFORM_API CMemoryException : public CException {
 public:
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;
};

class PLATFORM_API CFileException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    generic = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;

  // The cause for an operating-system error number (errno).
  static int OsErrorToException(LONG osError);
  [[noreturn]] static void ThrowOsError(LONG osError, LPCSTR fileName = nullptr);

  int m_cause;
  LONG m_lOsError;  // errno, or -1
  std::string m_strFileName;
};

class PLATFORM_API CArchiveException : public CException {
 public:
  enum {
    none = 0,
    genericException = 1,
    generic = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
    bufferFull = 8,
  };

  explicit CArchiveException(int cause = none, LPCSTR fileName = nullptr);
  BOOL GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext = nullptr) const override;

  int m_cause;
  std::string m_strFileName;
};

[[noreturn]] PLATFORM_API void AfxThrowMemoryException();
[[noreturn]] PLATFORM_API void AfxThrowFileException(int cause, LONG osError = -1, LPCSTR fileName = nullptr);
[[noreturn]] PLATFORM_API void AfxThrowArchiveException(int cause, LPCSTR fileName = nullptr);
