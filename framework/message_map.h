// Message maps: a static table per class, chained to its base class's table
// and ended by a marker. Each entry names a message, the shape of the
// handler, and the handler. The entry macros convert the handler through
// its exact expected type, so a handler with the wrong signature does not
// compile.
#pragma once

#include "framework/afx_types.h"
#include "platform/api/messages.h"

class CCmdTarget;
class CWnd;
struct CREATESTRUCTA;

using AFX_PMSG = void (CCmdTarget::*)();

// The shapes a handler can have; the window procedure cracks the message's
// parameters into the arguments each shape takes.
enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_vv,    // void ()
    AfxSig_vw,    // void (UINT)
    AfxSig_is,    // int (CREATESTRUCTA*)
    AfxSig_vwii,  // void (UINT, int, int)
    AfxSig_bv,    // BOOL ()
    AfxSig_vb,    // void (BOOL)
};

// The handler, held as its own type; `nSig` says which member is set.
union AFX_HANDLER {
    AFX_PMSG pfn;
    void (CWnd::*vv)();
    void (CWnd::*vw)(UINT);
    int (CWnd::*is)(CREATESTRUCTA*);
    void (CWnd::*vwii)(UINT, int, int);
    BOOL (CWnd::*bv)();
    void (CWnd::*vb)(BOOL);
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    UINT nSig;
    AFX_HANDLER handler;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                        \
protected:                                           \
    static const AFX_MSGMAP* GetThisMessageMap();    \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                    \
    {                                                                                  \
        using ThisClass = theClass;                                                    \
        using TheBaseClass = baseClass;                                                \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                      \
            {0, 0, 0, 0, AfxSig_end, {.pfn = nullptr}}                         \
        };                                                                     \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, \
                                              &messageEntries[0]};             \
        return &messageMap;                                                    \
    }

// One entry. The handler converts to the union member of its shape, so a
// handler of another shape is a compile error, not a crash at run time.
#define AFX_MSG_ENTRY(message, shape, handler) \
    {message, 0, 0, 0, AfxSig_##shape, {.shape = static_cast<decltype(AFX_HANDLER::shape)>(&ThisClass::handler)}},

#define ON_WM_CREATE() AFX_MSG_ENTRY(WM_CREATE, is, OnCreate)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, vv, OnDestroy)
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, vv, OnNcDestroy)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, vv, OnClose)
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, vv, OnPaint)
#define ON_WM_SIZE() AFX_MSG_ENTRY(WM_SIZE, vwii, OnSize)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, vw, OnTimer)
#define ON_WM_QUERYENDSESSION() AFX_MSG_ENTRY(WM_QUERYENDSESSION, bv, OnQueryEndSession)
#define ON_WM_ENDSESSION() AFX_MSG_ENTRY(WM_ENDSESSION, vb, OnEndSession)
