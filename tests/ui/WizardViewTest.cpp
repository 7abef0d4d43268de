// The convert page's "View": usable only once a run has ended, it shows the
// target table's rows in an SQL window of its own.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WizardTestHost.h"
#include "ui/SqlForm.h"
#include "ui/SqlResultModel.h"
#include "ui/wizard/ImportWizard.h"

namespace lw {
namespace {

// Drives the wizard with a three-triple N-Triples file into a three-column table that already
// exists, then checks that View opens a dialog whose SQL form lists exactly those three rows.
TEST(WizardConvertPage, ViewShowsTheTargetRowsOnceTheRunHasEnded) {
    test::TempDir dir;
    uitest::TRecordingPrompter prompter;
    uitest::TWizardTestHost host(dir.File("target.db"));
    // The table name holds a space, so it is quoted here; it has to exist before the wizard is
    // built, because the destination page later picks it by its text from a combo box.
    host.Exec("create table \"spo rows\" (subject varchar(100), predicate varchar(100), object varchar(100))");
    test::WriteBytes(dir.File("in.nt"),
                     "<http://example.org/a> <http://example.org/name> \"A\" .\n"
                     "<http://example.org/b> <http://example.org/name> \"B\" .\n"
                     "<http://example.org/c> <http://example.org/name> \"C\" .\n");
    TImportWizard wizard(host, "RdfToTable", "File");
    wizard.show();
    auto* view = wizard.findChild<QPushButton*>("btnView");
    ASSERT_NE(view, nullptr);
    // With no run yet, View stays disabled.
    EXPECT_FALSE(view->isEnabled());

    wizard.PresetSourceFile(QString::fromStdString(dir.File("in.nt")));
    // The source loads asynchronously, so the test polls until it has loaded before moving to the
    // next page.
    ASSERT_TRUE(uitest::WaitFor([&] { return wizard.SourceLoaded(); }));
    wizard.findChild<QPushButton*>("btnNext")->click();
    auto* table = wizard.findChild<QComboBox*>("cbbDestTable");
    table->setCurrentIndex(table->findText("spo rows"));
    wizard.findChild<QPushButton*>("btnNext")->click();
    // The last Next click comes after the log path is set, and the wait below covers the whole
    // conversion.
    wizard.findChild<QLineEdit*>("edtLogFile")->setText(QString::fromStdString(dir.File("run.log")));
    wizard.findChild<QPushButton*>("btnNext")->click();
    ASSERT_TRUE(uitest::WaitFor([&] { return !wizard.IsConverting(); }));
    // If the run failed, the last prompter message is streamed as the reason; with no messages the
    // reason is empty.
    ASSERT_TRUE(wizard.LastRunOk()) << (prompter.Messages.empty() ? "" : prompter.Messages.back());
    EXPECT_TRUE(view->isEnabled());

    // Starts at -1 so that, if the handler never finds the SQL form, the count cannot equal 3 by
    // accident.
    int rows = -1;
    uitest::TModalDriver driver;
    // The click below opens a modal window, and the driver runs this handler inside it. The
    // handler waits for the query to finish with rows, reads the count, and accepts the dialog so
    // the click can return.
    driver.Expect("DestinationDlg", [&](QWidget* window) {
        auto* sqlForm = window->findChild<TSqlForm*>();
        uitest::WaitFor([&] { return sqlForm && !sqlForm->IsRunning() && sqlForm->ResultModel().rowCount() > 0; }, 10000);
        if (sqlForm) rows = sqlForm->ResultModel().rowCount();
        static_cast<QDialog*>(window)->accept();
    });
    view->click();
    // Done confirms that the expected window actually appeared.
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(rows, 3);
    // No prompt may appear at any point in the test, not even one that does no harm.
    EXPECT_EQ(prompter.Messages, std::vector<std::string>{});
}

}  // namespace
}  // namespace lw
