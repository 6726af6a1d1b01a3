#pragma once
// IDispatch made from a table.
//
// An object's automation members are written as one table, a row per
// member, in dispatch-id order:
//
//   const PlatformDispatchTable<Pad> kPadTable("Pad", {
//     // id  name       kind                    type     parameters                         help
//     {1, "Caption",   PlatformMemberKind::Property, VT_BSTR, {},                          "the caption",
//      &Pad::GetCaption, &Pad::PutCaption},
//     {2, "Lines",     PlatformMemberKind::Property, VT_I4,   {},                          "lines, read-only",
//      &Pad::GetLines},
//     {3, "Move",      PlatformMemberKind::Method,   VT_BOOL, {{VT_I2, "x"}, {VT_I2, "y", true}}, "moves it",
//      &Pad::Move},
//   });
//
// Invoke and GetIDsOfNames are made from the rows; Members() walks them for
// whatever describes the interface elsewhere (a type library).  Handlers are
// members of the object (or any callable taking the object and the call):
// a property's `get` and `put`, a method's `get`.  A property without `put`
// refuses puts.
//
// What Invoke checks before a handler runs:
// - an id no row has: DISP_E_MEMBERNOTFOUND;
// - a get or a method takes its arguments positionally (named ones:
//   DISP_E_NONAMEDARGS); a put takes exactly one value, named
//   DISPID_PROPERTYPUT (without that name: DISP_E_PARAMNOTFOUND);
// - the number of arguments: every required parameter given, no more than
//   the row's parameters, else DISP_E_BADPARAMCOUNT.  An argument that is
//   VT_ERROR with DISP_E_PARAMNOTFOUND counts as missing, which only an
//   optional parameter may be;
// - every argument converted to its parameter's type: VT_I2, VT_I4 and
//   VT_UI4 from any integer type, an integral VT_R4/VT_R8, VT_BOOL or a
//   decimal text, each only within the target's range; VT_BOOL from a
//   boolean (any non-zero value is true), an integer, or the texts "true",
//   "false" or a number; VT_BSTR only from a text, where a null BSTR is an
//   empty text.  A reference (VT_BYREF) is read through.  Anything else:
//   DISP_E_TYPEMISMATCH with the argument's index in rgvarg (arguments
//   come last first) in *argError.
// No exception leaves Invoke: a handler's exception gives DISP_E_EXCEPTION
// with EXCEPINFO filled (source, description, scode).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/typelib.h"

enum class PlatformMemberKind { Property, Method };

struct PlatformDispatchParam {
  VARTYPE type;
  const char* name;
  bool optional = false;
};

// One member as a type library lists it.  A property is `writable` when its
// row has a put handler.  An event interface, which has no handlers on the
// side that raises it, is written as a list of these directly:
//
//   const std::vector<PlatformDispatchMember> kPadEvents = {
//     {1, "Changed", PlatformMemberKind::Method, VT_EMPTY, {}, "the text changed"},
//   };
struct PlatformDispatchMember {
  DISPID id;
  const char* name;
  PlatformMemberKind kind;
  VARTYPE type;  // the property's type, or the method's result (VT_EMPTY: none)
  std::vector<PlatformDispatchParam> params;
  const char* help;
  bool writable = false;
};

// One call as a handler sees it: its arguments converted to the row's
// types (a put's value is argument 0, of the property's type), and its
// result.
class PLATFORM_API PlatformDispatchCall {
 public:
  PlatformDispatchCall(VARTYPE resultType, VARIANT* result);
  ~PlatformDispatchCall();
  PlatformDispatchCall(const PlatformDispatchCall&) = delete;
  PlatformDispatchCall& operator=(const PlatformDispatchCall&) = delete;

  UINT GetCount() const { return static_cast<UINT>(m_args.size()); }
  // FALSE for an optional argument that was left out.
  BOOL Has(UINT index) const;
  // Readers of a present argument of the matching type; an absent one reads
  // as 0, FALSE, "" or an empty BSTR.
  SHORT Short(UINT index) const;
  LONG Long(UINT index) const;
  ULONG Unsigned(UINT index) const;
  BOOL Bool(UINT index) const;  // TRUE or FALSE
  // The text as code page 936 bytes (the system's ANSI text).
  std::string Text(UINT index) const;
  // The wide text itself, owned by the call; never null.
  BSTR Wide(UINT index) const;

  // The result, in the row's result type (integers and booleans from a
  // number, any non-zero number true).  Dropped when the caller asked for
  // none.
  void ReturnNumber(int64_t value);
  // The text given as code page 936 bytes.
  void ReturnText(const std::string& ansi);
  // Takes `text` (null allowed: a null string is a result of its own).
  void ReturnWide(BSTR text);

  // For the table: the argument list in parameter order, and the result.
  void AddArgument(const VARIANT& converted, bool present);
  VARIANT* GetResultSlot() { return m_result; }

 private:
  const VARIANT* Arg(UINT index, VARTYPE vt) const;
  std::vector<VARIANT> m_args;
  std::vector<bool> m_present;
  VARTYPE m_resultType;
  VARIANT* m_result;
};

// The table's engine, shared by every row type.  `run(put, call)` runs the
// get/method handler or the put handler, FALSE when the row has none
// (DISP_E_MEMBERNOTFOUND).  A null member is an unknown id.
PLATFORM_API HRESULT PlatformDispatchInvoke(const PlatformDispatchMember* member, LPCSTR source, WORD flags,
                                            DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                            UINT* argError,
                                            const std::function<bool(bool put, PlatformDispatchCall& call)>& run);
// Names to ids: names[0] a member (any case), the others its parameters,
// which have no ids (DISPID_UNKNOWN, DISP_E_UNKNOWNNAME).
PLATFORM_API HRESULT PlatformDispatchNames(const std::vector<PlatformDispatchMember>& members, LPOLESTR* names,
                                           UINT count, DISPID* ids);
// Runs `body`; an exception it throws becomes DISP_E_EXCEPTION with
// `exception` (when given) filled: `source`, the exception's message and
// its code (E_OUTOFMEMORY for memory, else E_FAIL).
PLATFORM_API HRESULT PlatformDispatchGuard(LPCSTR source, EXCEPINFO* exception, const std::function<void()>& body);

template <class T>
using PlatformDispatchHandler = std::function<void(T&, PlatformDispatchCall&)>;

template <class T>
struct PlatformDispatchRow {
  DISPID id;
  const char* name;
  PlatformMemberKind kind;
  VARTYPE type;
  std::vector<PlatformDispatchParam> params;
  const char* help;
  PlatformDispatchHandler<T> get;  // the property's get, or the method
  // The property's put; empty: read-only.  (Braces: g++ 12 fails on "= nullptr"
  // here.)
  PlatformDispatchHandler<T> put{};
};

template <class T>
class PlatformDispatchTable {
 public:
  // `source` names the object in exception reports.
  PlatformDispatchTable(LPCSTR source, std::vector<PlatformDispatchRow<T>> rows)
      : m_source(source), m_rows(std::move(rows)) {
    for (const PlatformDispatchRow<T>& row : m_rows) {
      m_members.push_back(
          PlatformDispatchMember{row.id, row.name, row.kind, row.type, row.params, row.help, bool(row.put)});
    }
  }

  const std::vector<PlatformDispatchMember>& Members() const { return m_members; }
  const PlatformDispatchRow<T>* Find(DISPID id) const {
    for (const PlatformDispatchRow<T>& row : m_rows) {
      if (row.id == id) return &row;
    }
    return nullptr;
  }

  HRESULT Invoke(T& object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT* argError) const {
    const PlatformDispatchMember* member = nullptr;
    const PlatformDispatchRow<T>* row = nullptr;
    for (size_t i = 0; i < m_rows.size(); ++i) {
      if (m_rows[i].id == id) {
        row = &m_rows[i];
        member = &m_members[i];
        break;
      }
    }
    return PlatformDispatchInvoke(member, m_source, flags, params, result, exception, argError,
                                  [&](bool put, PlatformDispatchCall& call) {
                                    const PlatformDispatchHandler<T>& handler = put ? row->put : row->get;
                                    if (!handler) return false;
                                    handler(object, call);
                                    return true;
                                  });
  }

  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    return PlatformDispatchNames(m_members, names, count, ids);
  }

 private:
  LPCSTR m_source;
  std::vector<PlatformDispatchRow<T>> m_rows;
  std::vector<PlatformDispatchMember> m_members;
};

// Members as a compiled-in type library lists them (typelib.h): names, ids,
// help strings and parameters with their optional marks, made from the same
// list Invoke answers from.  It owns the arrays; the type description points
// into them for as long as it lives.
class PlatformTypeMemberList {
 public:
  explicit PlatformTypeMemberList(const std::vector<PlatformDispatchMember>& members) {
    m_params.reserve(members.size());
    for (const PlatformDispatchMember& m : members) {
      std::vector<PlatformTypeParam> params;
      for (const PlatformDispatchParam& p : m.params) params.push_back(PlatformTypeParam{p.name, p.optional});
      m_params.push_back(std::move(params));
      m_members.push_back(PlatformTypeMember{m.id, m.name, m.help, m_params.back().data(), m_params.back().size()});
    }
  }
  PlatformTypeMemberList(const PlatformTypeMemberList&) = delete;
  PlatformTypeMemberList& operator=(const PlatformTypeMemberList&) = delete;
  const PlatformTypeMember* Data() const { return m_members.data(); }
  size_t Size() const { return m_members.size(); }

 private:
  std::vector<std::vector<PlatformTypeParam>> m_params;
  std::vector<PlatformTypeMember> m_members;
};
