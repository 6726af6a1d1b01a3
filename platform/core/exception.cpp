// The framework's exception classes.
#include "platform/exception.h"

#include <cerrno>
#include <cstring>

namespace {

// Copies text into buffer, cut to size - 1 bytes and always NUL-terminated; for example size 4 and
// "disk full" give "dis". The help context is zeroed first, even when the copy fails. A null
// buffer or a size of 0 gives FALSE and writes nothing.
BOOL copyMessage(const std::string& text, LPSTR buffer, UINT size, UINT* helpContext) {
  if (helpContext) *helpContext = 0;
  if (!buffer || size == 0) return FALSE;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return TRUE;
}

// A file cause as message text; a cause not listed, genericException among them, gives "file
// error".
const char* fileCauseText(int cause) {
  switch (cause) {
    case CFileException::none: return "no error";
    case CFileException::fileNotFound: return "file not found";
    case CFileException::badPath: return "bad path";
    case CFileException::tooManyOpenFiles: return "too many open files";
    case CFileException::accessDenied: return "access denied";
    case CFileException::invalidFile: return "invalid file";
    case CFileException::removeCurrentDir: return "cannot remove the current folder";
    case CFileException::directoryFull: return "folder full";
    case CFileException::badSeek: return "bad seek";
    case CFileException::hardIO: return "hardware input/output error";
    case CFileException::sharingViolation: return "sharing violation";
    case CFileException::lockViolation: return "lock violation";
    case CFileException::diskFull: return "disk full";
    case CFileException::endOfFile: return "end of file";
    default: return "file error";
  }
}

// An archive cause as message text; a cause not listed gives "archive error".
const char* archiveCauseText(int cause) {
  switch (cause) {
    case CArchiveException::none: return "no error";
    case CArchiveException::readOnly: return "writing to an archive opened for loading";
    case CArchiveException::endOfFile: return "unexpected end of file";
    case CArchiveException::writeOnly: return "reading from an archive opened for storing";
    case CArchiveException::badIndex: return "bad index";
    case CArchiveException::badClass: return "bad class";
    case CArchiveException::badSchema: return "bad schema";
    case CArchiveException::bufferFull: return "buffer full";
    default: return "archive error";
  }
}

}  // namespace

CException::~CException() = default;
// Deletes the object itself, so it must have been made by new, as each AfxThrow function below
// makes it.
void CException::Delete() { delete this; }
// The base class has no message: the buffer is emptied when there is one, and the result is FALSE.
BOOL CException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (buffer && size) buffer[0] = 0;
  return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  return copyMessage("out of memory", buffer, size, helpContext);
}

// A null file name is kept as an empty string, so GetErrorMessage then adds no ": name" part.
CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName ? fileName : "") {}

// The cause's text, then ": " and the file name when there is one, cut to the buffer by
// copyMessage.
BOOL CFileException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  std::string text = fileCauseText(m_cause);
  if (!m_strFileName.empty()) text += ": " + m_strFileName;
  return copyMessage(text, buffer, size, helpContext);
}

// Maps an errno value to a file cause. 0 gives none; EEXIST and EISDIR count as access denied,
// ENOTEMPTY as removing the current folder; any value not listed gives genericException.
int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST: return accessDenied;
    case EBADF: return invalidFile;
    case ENOTEMPTY: return removeCurrentDir;
    case ESPIPE: return badSeek;
    case EIO:
    case ENXIO: return hardIO;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case ENOLCK:
    case EDEADLK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
  }
}

void CFileException::ThrowOsError(LONG osError, LPCSTR fileName) {
  AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

CArchiveException::CArchiveException(int cause, LPCSTR fileName)
    : m_cause(cause), m_strFileName(fileName ? fileName : "") {}

BOOL CArchiveException::GetErrorMessage(LPSTR buffer, UINT size, UINT* helpContext) const {
  std::string text = archiveCauseText(m_cause);
  if (!m_strFileName.empty()) text += ": " + m_strFileName;
  return copyMessage(text, buffer, size, helpContext);
}

// Each exception is thrown as a pointer to a heap object; the catcher owns it and releases it with
// Delete.
void AfxThrowMemoryException() { throw new CMemoryException(); }
void AfxThrowFileException(int cause, LONG osError, LPCSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, LPCSTR fileName) { throw new CArchiveException(cause, fileName); }
