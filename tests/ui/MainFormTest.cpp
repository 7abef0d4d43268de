#include <gtest/gtest.h>

#include <QApplication>
#include <stdexcept>

#include "sessions/DesktopHost.h"
#include "ui/MainForm.h"

namespace lw {
namespace {

// A host without factories: enough for windows that do not reach the database.
class TBareHost : public TDesktopHost {
public:
    TDBObjectFactory& DestFactory() override { throw std::logic_error("no database in this test"); }
    TDBConvertObjectFactory& DestConvertFactory() override { throw std::logic_error("no database in this test"); }
    TConvertSessionObjectFactory& SessionObjectFactory() override { throw std::logic_error("no sessions in this test"); }
    std::string AppName() const override { return "Loamwick"; }
    std::string SystemInfo() const override { return "test system"; }
    void HandleException(const std::string&) override {}
};

TEST(MainForm, OpensWithTheProgramNameAsTitle) {
    TBareHost host;
    TMainForm form(host);
    form.show();
    EXPECT_EQ(form.objectName(), "MainForm");
    EXPECT_EQ(form.windowTitle(), "Loamwick");
}

}  // namespace
}  // namespace lw
