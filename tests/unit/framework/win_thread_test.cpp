// The thread's handling of an exception a window procedure let through: one
// report on screen at a time, and a report that ends by throwing does not
// leave every later one silenced.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/afxwin.h"

namespace {

// An exception whose report counts itself and can end by throwing, as a
// report whose own loop meets a failure would.
class CountingException : public CException {
public:
    explicit CountingException(int& reports, bool throwFromReport = false, CWinThread* nestInto = nullptr)
        : CException(FALSE), reports_(reports), throwFromReport_(throwFromReport), nestInto_(nestInto)
    {
    }

    int ReportError(UINT, UINT) const override
    {
        ++reports_;
        if (nestInto_ != nullptr) {
            // A second failure while this report is showing is dropped.
            CountingException nested(reports_);
            nestInto_->ProcessWndProcException(&nested, nullptr);
        }
        if (throwFromReport_)
            throw std::runtime_error("the report failed");
        return IDOK;
    }

private:
    int& reports_;
    bool throwFromReport_;
    CWinThread* nestInto_;
};

TEST(WinThreadTest, OneReportAtATimeAndAFailedReportDoesNotSilenceTheNext)
{
    CWinThread thread;
    int reports = 0;
    CountingException nesting(reports, false, &thread);
    thread.ProcessWndProcException(&nesting, nullptr);
    EXPECT_EQ(reports, 1);

    CountingException throwing(reports, true);
    EXPECT_THROW(thread.ProcessWndProcException(&throwing, nullptr), std::runtime_error);
    EXPECT_EQ(reports, 2);

    CountingException next(reports);
    thread.ProcessWndProcException(&next, nullptr);
    EXPECT_EQ(reports, 3);
}

} // namespace
