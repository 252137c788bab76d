// CCmdTarget: the base of every class that receives messages through a map.
#pragma once

#include "framework/message_map.h"
#include "framework/runtime_class.h"

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)

public:
    CCmdTarget() = default;

protected:
    // The root of every chain of maps: no entries and no base.
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The first entry for `message` in this class's map or its bases'.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;
};
