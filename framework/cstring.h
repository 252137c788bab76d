// CString: an 8-bit string with value semantics, in the system's code page.
#pragma once

#include <string>

#include "framework/afx_types.h"

class CString {
public:
    CString() = default;
    CString(LPCTSTR text) : data_(text ? text : "") {}
    CString(LPCTSTR text, int length) : data_(text ? text : "", text && length > 0 ? length : 0) {}
    CString(TCHAR ch, int repeat) : data_(repeat > 0 ? static_cast<std::size_t>(repeat) : 0, ch) {}

    int GetLength() const { return static_cast<int>(data_.size()); }
    BOOL IsEmpty() const { return data_.empty(); }
    void Empty() { data_.clear(); }
    TCHAR GetAt(int index) const { return data_.at(static_cast<std::size_t>(index)); }
    TCHAR operator[](int index) const { return GetAt(index); }

    operator LPCTSTR() const { return data_.c_str(); }
    LPCTSTR GetString() const { return data_.c_str(); }

    CString& operator=(LPCTSTR text)
    {
        data_ = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        data_ += other.data_;
        return *this;
    }
    CString& operator+=(LPCTSTR text)
    {
        data_ += text ? text : "";
        return *this;
    }
    CString& operator+=(TCHAR ch)
    {
        data_ += ch;
        return *this;
    }

    // Exact comparison, case and length included.
    int Compare(LPCTSTR other) const { return data_.compare(other ? other : ""); }
    int CompareNoCase(LPCTSTR other) const;

    // printf-style formatting into this string.
    void Format(LPCTSTR format, ...);

    friend bool operator==(const CString& a, const CString& b) { return a.data_ == b.data_; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCTSTR b) { return !(a == b); }
    friend bool operator!=(LPCTSTR a, const CString& b) { return !(b == a); }
    friend bool operator<(const CString& a, const CString& b) { return a.data_ < b.data_; }
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, LPCTSTR b) { return a += b; }

private:
    std::string data_;
};
