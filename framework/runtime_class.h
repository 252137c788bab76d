// Run-time class information: each class that declares it has one static
// CRuntimeClass that names it and points at its base's, so an object can
// say what it is and whether it is a kind of some other class.
#pragma once

#include "framework/afx_types.h"

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)                     \
public:                                                 \
    static const CRuntimeClass* GetThisClass();         \
    const CRuntimeClass* GetRuntimeClass() const override;

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                            \
    const CRuntimeClass* class_name::GetThisClass()                                               \
    {                                                                                             \
        static const CRuntimeClass info = {#class_name, static_cast<int>(sizeof(class_name)),     \
                                           0xFFFF, nullptr, RUNTIME_CLASS(base_class_name)};      \
        return &info;                                                                             \
    }                                                                                             \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }

class CObject {
public:
    virtual ~CObject() = default;

    static const CRuntimeClass* GetThisClass();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject() = default;
};
