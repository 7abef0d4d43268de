// The import wizards end to end, offscreen and driven by the controls' names:
// a Turtle file through every page into a new SQLite table, the session saved
// and replayed by the command-line program into a fresh table, both tables
// equal row for row; the same for a folder of files in S-P-O mode; the
// pages' checks with their messages; reopening saved sessions; the step
// lists; closing with and without the save question; and the contract of
// the controller / view / package layer (binding by name, suspended events).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbwrite/DestFactories.h"
#include "dbwrite/DBConvertObjectFactory.h"
#include "engine/ConvertSession.h"
#include "rdf/RdfFileStruct.h"
#include "sessions/LoamframeSessionObjectFactory.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "base/IniFile.h"
#include "base/Log.h"
#include "ui/CreateTableDlg.h"
#include "ui/SqlForm.h"
#include "ui/SqlResultModel.h"
#include "ui/wizard/ConvertSessionViewConfiguration.h"
#include "ui/wizard/ConvertUIPackages.h"
#include "ui/wizard/FieldMapRules.h"
#include "ui/wizard/ImportWizard.h"
#include "ui/wizard/RdfSourceController.h"
#include "tests/ui/WizardTestHost.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

// The wizard tests' host, which can also read rows back.
class TWizardHost : public uitest::TWizardTestHost {
public:
    using TWizardTestHost::TWizardTestHost;

    std::vector<std::string> Rows(const std::string& sql) {
        TConnectionUse use = DestFactory().Use("test");
        TDBQuery q(use.Get());
        q.SetSQL(sql);
        q.Open();
        // An empty result gives an empty vector, which callers check with rows.empty() or a size
        // assertion.
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next()) {
            std::string row;
            // The bar goes before every field but the first, so three fields give two bars and no
            // trailing separator.
            for (size_t i = 0; i < q.FieldCount(); ++i)
                row += (i ? "|" : "") + (q.Field(i).IsNull() ? std::string("<null>") : q.Field(i).AsString());
            rows.push_back(row);
        }
        return rows;
    }
};

// Creates any missing parent folders first, so nested paths such as "in/a.nt" need no separate
// setup. Binary mode keeps each "\n" as one byte. The unnamed stream is flushed and closed at the
// end of the statement, before anything else opens the file.
void Write(const std::string& file, const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Returns the whole file through a stream-buffer copy. Binary mode leaves line ends untouched, so
// saved sessions and logs can be searched for exact text.
std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Three foaf:Person subjects carry a name and a yyyy-mm-dd born value, and one ex:Shop subject has
// only a name. Choosing foaf:Person therefore yields three rows. The born samples are what lead a
// new table to propose a date column.
const char* kPeople =
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix ex: <http://example.org/> .\n"
    "ex:alice a foaf:Person ; foaf:name \"Alice\" ; ex:born \"1990-01-02\" .\n"
    "ex:bob a foaf:Person ; foaf:name \"Bob\" ; ex:born \"1985-12-31\" .\n"
    "ex:carol a foaf:Person ; foaf:name \"Carol\" ; ex:born \"2001-07-15\" .\n"
    "ex:shop a ex:Shop ; foaf:name \"Corner\" .\n";

// Each test gets its own temporary folder with target.db inside it, and a host whose destination
// is that database. Tables are created there with host->Exec and read back with host->Rows.
class Wizard : public testing::Test {
protected:
    void SetUp() override {
        // db must be set before the host is made, since the host is built from that path.
        db = dir.File("target.db");
        host = std::make_unique<TWizardHost>(db);
    }
    template <class T>
    T* Get(QWidget* w, const char* name) {
        T* found = w->findChild<T*>(name);
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    void Click(QWidget* w, const char* name) { Get<QPushButton>(w, name)->click(); }
    // The target page's table list, once it has arrived from the worker that reads it.
    QComboBox* DestTables(QWidget* w) {
        // The combo box may still be empty when the target page opens, so this waits until it
        // holds at least one entry before handing it back.
        auto* tables = Get<QComboBox>(w, "cbbDestTable");
        test::WaitUntil([&] { return tables->count() > 0; });
        return tables;
    }
    // Saves through the save window into file.
    void SaveAs(TImportWizard& wizard, const std::string& file) {
        // The handler for the save window is registered before the button is clicked, because the
        // window appears during the click. Done then confirms that the expected window really
        // showed.
        uitest::TModalDriver driver;
        driver.Expect("SaveSessionDlg", [this, file](QWidget* dlg) {
            auto* name = dlg->findChild<QLineEdit*>("edtFileName");
            // The proposed name is selected: typing replaces it.
            EXPECT_EQ(name->selectedText(), name->text());
            // The path is typed key by key over the selection, and the next check proves the
            // proposal was replaced in full rather than extended.
            QTest::keyClicks(name, QString::fromStdString(file));
            EXPECT_EQ(name->text().toStdString(), file);
            // The label's text is kept with zero-width spaces (U+200B) removed, so tests can
            // search it for paths and phrases as plain text.
            saveLabel = dlg->findChild<QLabel*>("lblSession")->text().remove(QChar(0x200B)).toStdString();
            dlg->findChild<QPushButton*>("btnOK")->click();
        });
        Click(&wizard, "btnSaveSession");
        EXPECT_TRUE(driver.Done());
    }
    // Replays the session with the command line into table `fresh`.
    void Replay(const std::string& session, const std::string& table, const std::string& fresh) {
        std::string text = Read(session);
        // Only the first "DestTable=" entry naming table is changed; 10 is the length of
        // "DestTable=". For table "spo" and fresh "spo2", the 13 characters "DestTable=spo" become
        // "DestTable=spo2". If the entry is absent, the ASSERT ends this helper and prints the
        // whole session.
        size_t at = text.find("DestTable=" + table);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, 10 + table.size(), "DestTable=" + fresh);
        // The edited copy is written inside the test folder with the original's extension (.rif or
        // .rin). The wizard's saved file stays unchanged for later checks.
        std::string copy = dir.File("replay" + fs::path(session).extension().string());
        Write(copy, text);
        // Nothing but the session and the log: the logon comes from the file.
        auto r = test::RunLoamwick("session=" + copy + " logfile=" + dir.File("replay.log"));
        EXPECT_EQ(r.status, 0) << r.out << Read(dir.File("replay.log"));
    }
    // The destination logon every save writes: the database file, no password.
    void ExpectTargetLogon(const std::string& session) {
        // ReadString with "?" as its default tells a written empty password apart from a missing
        // entry: a missing Password key would read as "?" and fail the last check.
        TIniFile ini(session);
        EXPECT_EQ(ini.ReadString("TargetDB", "DBType"), "SQLite");
        EXPECT_EQ(ini.ReadString("TargetDB", "Database"), db);
        EXPECT_EQ(ini.ReadString("TargetDB", "Password", "?"), "");
    }
    std::string CreateSqlOf(const std::string& table) {
        // The sql column of sqlite_master holds the CREATE statement SQLite stored for the table.
        // An unknown name gives no row and so an empty string. The name is pasted into the literal
        // as it is.
        auto rows = host->Rows("select sql from sqlite_master where name = '" + table + "'");
        return rows.empty() ? std::string() : rows[0];
    }

    // Members are destroyed in reverse order of declaration, so the temporary folder outlives the
    // host built on target.db inside it.
    test::TempDir dir;
    std::string db;
    std::string saveLabel;  // the save window's label, the last time it showed
    std::unique_ptr<TWizardHost> host;
    // Collects the messages and questions the wizard raises and supplies SaveAnswer and Answer
    // when it asks. Tests compare its lists after each step.
    uitest::TRecordingPrompter prompter;
};

TEST_F(Wizard, OneToOneRelationalIntoANewTableThenTheSavedSessionReplaysTheSame) {
    std::string ttl = dir.File("people.ttl");
    Write(ttl, kPeople);
    // The kind "RdfToTable" with origin "File" gives the four-step list checked next; the
    // step-list test further down covers the other kinds and origins.
    TImportWizard wizard(*host, "RdfToTable", "File");
    wizard.show();
    EXPECT_EQ(wizard.StepKeys(), (QStringList{"Source", "Target", "Summary", "Convert"}));
    // Back is hidden while the wizard is on its first page.
    EXPECT_FALSE(Get<QPushButton>(&wizard, "btnBack")->isVisible());

    // Source page: nothing chosen, then the file, Relational, the class.
    Click(&wizard, "btnNext");
    // The first Next with no file must raise exactly this one message. Comparing the whole vector
    // also proves nothing else was shown.
    ASSERT_EQ(prompter.Messages, (std::vector<std::string>{"Please select data file."}));
    auto* file = Get<QLineEdit>(&wizard, "edtDataFile");
    file->setText(QString::fromStdString(ttl));
    // setText does not emit editingFinished, so the signal is emitted by hand to start loading as
    // leaving the field would.
    emit file->editingFinished();
    test::WaitUntil([&] { return wizard.SourceLoaded(); });
    // The ASSERT after the wait stops the test if the source is still not loaded.
    ASSERT_TRUE(wizard.SourceLoaded());
    Get<QRadioButton>(&wizard, "rbRelational")->setChecked(true);
    auto* classes = Get<QComboBox>(&wizard, "cbbRdfClassType");
    int person = classes->findText("foaf:Person");
    // findText returns -1 when the class is absent; the failure message then prints the first
    // class offered.
    ASSERT_GE(person, 0) << classes->itemText(0).toStdString();
    classes->setCurrentIndex(person);
    // The class's rows are gathered on the worker; the choice is locked meanwhile.
    test::WaitUntil([&] { return classes->isEnabled(); });
    // Three rows for alice, bob and carol; the shop belongs to another class.
    EXPECT_EQ(Get<QTableView>(&wizard, "grdData")->model()->rowCount(), 3);
    Click(&wizard, "btnNext");
    ASSERT_EQ(wizard.CurrentStep(), 1);

    // Target page: no table yet; create it with the born column as a date.
    Click(&wizard, "btnNext");
    // With no table chosen, Next gives "select table name", the same text CheckTargetTable returns
    // for a blank name.
    EXPECT_EQ(prompter.Messages.back(), "select table name");
    // One click opens two windows here: the create-table window, which is filled in below, and the
    // SQL message window, which is accepted as it comes.
    uitest::TModalDriver driver;
    driver.Expect("CreateTableDlg", [](QWidget* dlg) {
        dlg->findChild<QLineEdit*>("edTableName")->setText("people");
        auto* grid = dlg->findChild<QTableWidget*>("ColumnGrid");
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, TCreateTableDlg::kFieldName)->text().contains("born", Qt::CaseInsensitive)) {
                auto* type = static_cast<QComboBox*>(grid->cellWidget(r, TCreateTableDlg::kDataType));
                // Proposed from the sample's yyyy-mm-dd values.
                EXPECT_EQ(type->currentText(), "DATE");
                // MatchFixedString compares without case, so "date" finds the "DATE" entry. The
                // type is chosen explicitly even though it was already proposed.
                type->setCurrentIndex(type->findText("date", Qt::MatchFixedString));
            }
        dlg->findChild<QPushButton*>("btnOK")->click();
    });
    driver.Expect("SqlMessageForm", [](QWidget* dlg) { static_cast<QDialog*>(dlg)->accept(); });
    Click(&wizard, "btnNewTable");
    ASSERT_TRUE(driver.Done());
    // The comparison is in lower case, so the new table counts as chosen whatever case its name is
    // listed in.
    EXPECT_EQ(DestTables(&wizard)->currentText().toLower(), "people");
    auto* grid = Get<QTableWidget>(&wizard, "grdFields");
    ASSERT_GE(grid->rowCount(), 3);
    int bornRow = -1;
    for (int r = 0; r < grid->rowCount(); ++r) {
        // Column 2 of each row holds the target-field combo, and none may be empty, so every
        // source column was mapped. Column 1 holds the source name searched for "born", and column
        // 3 holds the format combo.
        EXPECT_FALSE(static_cast<QComboBox*>(grid->cellWidget(r, 2))->currentText().isEmpty()) << "row " << r;
        if (grid->item(r, 1)->text().contains("born")) bornRow = r;
    }
    ASSERT_GE(bornRow, 0);
    auto* format = static_cast<QComboBox*>(grid->cellWidget(bornRow, 3));
    // If the format list has yyyy-mm-dd in any case, that entry's exact spelling is used;
    // otherwise the literal is set. chosen is later looked for in the saved session after a ";".
    int iso = format->findText("yyyy-mm-dd", Qt::MatchFixedString);
    std::string chosen = iso >= 0 ? format->itemText(iso).toStdString() : "yyyy-mm-dd";
    format->setCurrentText(QString::fromStdString(chosen));
    Click(&wizard, "btnNext");
    // On failure, the last message shown explains why the page refused to move on.
    ASSERT_EQ(wizard.CurrentStep(), 2) << (prompter.Messages.empty() ? "" : prompter.Messages.back());
    EXPECT_NE(Get<QPlainTextEdit>(&wizard, "memSummary")->toPlainText().indexOf("ClassType: foaf:Person"), -1);
    // The run writes its log into the test folder.
    Get<QLineEdit>(&wizard, "edtLogFile")->setText(QString::fromStdString(dir.File("wizard.log")));

    // Convert.
    Click(&wizard, "btnNext");
    // The conversion runs in the background; the wait allows up to 60000 ms.
    test::WaitUntil([&] { return !wizard.IsConverting(); }, 60000);
    ASSERT_TRUE(wizard.LastRunOk()) << Get<QPlainTextEdit>(&wizard, "memOutput")->toPlainText().toStdString();
    // Rows are ordered by the first column so the replay comparison sees the same order. With
    // three persons, Alice's row is expected first.
    auto rows = host->Rows("select * from people order by 1");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("Alice"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("1990-01-02"), std::string::npos) << rows[0];
    // The output text reports the record count, "3 records" for the three persons.
    EXPECT_NE(Get<QPlainTextEdit>(&wizard, "memOutput")->toPlainText().indexOf("3 records"), -1);

    // Save, then replay from the command line into a fresh table of the same shape.
    std::string rif = dir.File("people.rif");
    SaveAs(wizard, rif);
    ASSERT_TRUE(fs::exists(rif));
    // Saved again under another name: the proposal is replaced, not appended to.
    SaveAs(wizard, dir.File("people-copy.rif"));
    EXPECT_TRUE(fs::exists(dir.File("people-copy.rif")));
    std::string saved = Read(rif);
    EXPECT_NE(saved.find("RdfClassType=foaf:Person"), std::string::npos) << saved;
    // The chosen date format is stored after a ";" in the saved map.
    EXPECT_NE(saved.find(";" + chosen), std::string::npos) << saved;
    ExpectTargetLogon(rif);
    std::string ddl = CreateSqlOf("people");
    ASSERT_FALSE(ddl.empty());
    // The first "people" in the stored CREATE statement is the table name. Replacing those six
    // characters gives a table with the same columns and types, named people_replay.
    size_t name = ddl.find("people");
    ddl.replace(name, 6, "people_replay");
    host->Exec(ddl);
    // The table name is taken from the combo box as listed, so Replay finds "DestTable=" with the
    // exact spelling the session holds.
    Replay(rif, DestTables(&wizard)->currentText().toStdString(), "people_replay");
    // Both tables are read with the same ORDER BY and compared string for string.
    EXPECT_EQ(host->Rows("select * from people_replay order by 1"), rows);
}

TEST_F(Wizard, NToOneFolderInSpoModeThenTheSavedSessionReplaysTheSame) {
    // a.nt holds one triple and b.nt two, so three rows in all; skip.txt matches neither filter
    // used below.
    Write(dir.File("in/a.nt"), "<http://example.org/a1> <http://example.org/name> \"A one\" .\n");
    Write(dir.File("in/b.nt"),
          "<http://example.org/b1> <http://example.org/name> \"B one\" .\n"
          "<http://example.org/b2> <http://example.org/name> \"B two\" .\n");
    Write(dir.File("in/skip.txt"), "not rdf");
    // The fourth column receives the file name once that option is on.
    host->Exec("create table spo (subject varchar(200), predicate varchar(200), object varchar(200), "
               "filename varchar(50))");
    TImportWizard wizard(*host, "RdfSetToTable", "File");
    wizard.show();
    // Folder mode has five steps, because opening the folder and configuring the source are
    // separate pages.
    EXPECT_EQ(wizard.StepKeys(), (QStringList{"Open Source", "Source Config", "Target", "Summary", "Convert"}));

    Click(&wizard, "btnNext");
    EXPECT_EQ(prompter.Messages.back(), "Please select data folder.");
    Get<QLineEdit>(&wizard, "edtDataFolder")->setText(QString::fromStdString(dir.File("in")));
    Get<QLineEdit>(&wizard, "edtFilter")->setText("*.ttl");
    Click(&wizard, "btnNext");
    // The folder holds no .ttl file, so Next refuses with this message and the wizard stays on
    // step 0.
    EXPECT_EQ(prompter.Messages.back(), "No *.ttl file in this folder.");
    ASSERT_EQ(wizard.CurrentStep(), 0);
    Get<QLineEdit>(&wizard, "edtFilter")->setText("*.nt");
    Get<QCheckBox>(&wizard, "chkFileNameAsColumn")->setChecked(true);
    // With both options on, "a.nt" is stored as "a" in the filename column, as the first row below
    // shows.
    Get<QCheckBox>(&wizard, "chkWithoutExt")->setChecked(true);
    Click(&wizard, "btnNext");
    ASSERT_EQ(wizard.CurrentStep(), 1) << prompter.Messages.back();
    // Only the two .nt files are listed; skip.txt is filtered out.
    EXPECT_EQ(Get<QListWidget>(&wizard, "lstFiles")->count(), 2);
    // The single-file field is disabled in folder mode.
    EXPECT_FALSE(Get<QLineEdit>(&wizard, "edtDataFile")->isEnabled());
    test::WaitUntil([&] { return wizard.SourceLoaded(); });
    Click(&wizard, "btnNext");
    ASSERT_EQ(wizard.CurrentStep(), 2);
    auto* table = DestTables(&wizard);
    table->setCurrentIndex(table->findText("spo"));
    auto* grid = Get<QTableWidget>(&wizard, "grdFields");
    // Four rows: one for each of subject, predicate and object, plus the file name. They are
    // mapped onto the spo table's columns in order.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(static_cast<QComboBox*>(grid->cellWidget(2, 2))->currentText(), "object");
    EXPECT_EQ(static_cast<QComboBox*>(grid->cellWidget(3, 2))->currentText(), "filename");
    // The first Next leaves the target page for the summary, and the second starts the run.
    Click(&wizard, "btnNext");
    Click(&wizard, "btnNext");
    test::WaitUntil([&] { return !wizard.IsConverting(); }, 60000);
    ASSERT_TRUE(wizard.LastRunOk()) << Get<QPlainTextEdit>(&wizard, "memOutput")->toPlainText().toStdString();
    auto rows = host->Rows("select * from spo order by 1");
    ASSERT_EQ(rows.size(), 3u);
    // Ordered by subject, a1's row comes first. The predicate is stored as "name" and the file
    // name without its extension.
    EXPECT_EQ(rows[0], "http://example.org/a1|name|A one|a");
    // The files bar counted both files.
    test::WaitUntil([&] { return Get<QLabel>(&wizard, "lblBatchPercent")->text() == "100 %"; }, 5000);
    auto* files = Get<QProgressBar>(&wizard, "pbBatch");
    EXPECT_EQ(files->value(), files->maximum());
    std::string batch = Get<QLabel>(&wizard, "lblBatchMessage")->text().toStdString();
    // rfind(prefix, 0) == 0 is a starts-with test. "00:00:0" holds while the elapsed time stays
    // below ten seconds.
    EXPECT_EQ(batch.rfind("2 files / 2 files    Elapsed: 00:00:0", 0), 0u) << batch;

    std::string rin = dir.File("folder.rin");
    SaveAs(wizard, rin);
    ASSERT_TRUE(fs::exists(rin));
    // The save window says in words what the session imports.
    EXPECT_NE(saveLabel.find("From : the *.nt files of " + dir.File("in") + ", 2 files"), std::string::npos)
        << saveLabel;
    ExpectTargetLogon(rin);
    // Both folder options are saved as "1" in the Load section of the session.
    EXPECT_EQ(TIniFile(rin).ReadString("Load", "FileNameAsColumn"), "1");
    EXPECT_EQ(TIniFile(rin).ReadString("Load", "WithoutExt"), "1");
    host->Exec("create table spo2 (subject varchar(200), predicate varchar(200), object varchar(200), "
               "filename varchar(50))");
    // The replay writes into spo2, and its rows must match the wizard's, file-name column
    // included.
    Replay(rin, "spo", "spo2");
    EXPECT_EQ(host->Rows("select * from spo2 order by 1"), rows);

    // Reopened, the folder page shows the scan and the first file is read.
    TImportWizard reopened(*host, "RdfSetToTable", "File");
    // A new wizard of the same kind opens the saved folder session. It starts on step 3, the
    // summary in this five-step list.
    reopened.OpenSession(QString::fromStdString(rin));
    EXPECT_EQ(reopened.CurrentStep(), 3);
    EXPECT_EQ(Get<QListWidget>(&reopened, "lstFiles")->count(), 2);
    EXPECT_TRUE(reopened.SourceLoaded());
    EXPECT_EQ(DestTables(&reopened)->currentText().toStdString(), "spo");
    EXPECT_EQ(static_cast<QComboBox*>(Get<QTableWidget>(&reopened, "grdFields")->cellWidget(2, 2))->currentText(), "object");
    EXPECT_TRUE(Get<QCheckBox>(&reopened, "chkFileNameAsColumn")->isChecked());
    EXPECT_TRUE(Get<QCheckBox>(&reopened, "chkWithoutExt")->isChecked());
}

// A file without rdf:type, 1 To 1: in S-P-O mode, and in Relational mode
// over every subject ("(all subjects)", the first class offered). Each run
// is saved with "Save Session" and replayed alone into a fresh table.
TEST_F(Wizard, OneToOneRunsOfAnUntypedFileReplayAloneRowForRow) {
    // Three triples on two subjects with no rdf:type: r1 has a value and a unit, and r2 only a
    // value.
    std::string nt = dir.File("readings.nt");
    Write(nt,
          "<http://example.org/r1> <http://example.org/value> \"12.5\" .\n"
          "<http://example.org/r1> <http://example.org/unit> \"C\" .\n"
          "<http://example.org/r2> <http://example.org/value> \"13.0\" .\n");
    // Each case has its table and an empty twin for the replay, both created before any wizard
    // reads the table list.
    host->Exec("create table spo1 (subject varchar(200), predicate varchar(200), object varchar(200))");
    host->Exec("create table spo1_replay (subject varchar(200), predicate varchar(200), object varchar(200))");
    host->Exec("create table rel1 (subject varchar(200), value varchar(20), unit varchar(20))");
    host->Exec("create table rel1_replay (subject varchar(200), value varchar(20), unit varchar(20))");
    // Expected rows follow "order by 1, 2". In S-P-O mode, r1's unit triple sorts before its value
    // triple. In Relational mode, r2 has no unit and so shows "<null>".
    struct Case {
        bool relational;
        const char* table;
        std::vector<std::string> rows;
    } cases[] = {
        {false, "spo1",
         {"http://example.org/r1|unit|C", "http://example.org/r1|value|12.5", "http://example.org/r2|value|13.0"}},
        {true, "rel1", {"http://example.org/r1|12.5|C", "http://example.org/r2|13.0|<null>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case gets a fresh wizard, but the fixture's prompter is shared, so messages from
        // earlier cases stay in its list.
        TImportWizard wizard(*host, "RdfToTable", "File");
        wizard.show();
        auto* file = Get<QLineEdit>(&wizard, "edtDataFile");
        file->setText(QString::fromStdString(nt));
        emit file->editingFinished();
        test::WaitUntil([&] { return wizard.SourceLoaded(); });
        ASSERT_TRUE(wizard.SourceLoaded());
        auto* classes = Get<QComboBox>(&wizard, "cbbRdfClassType");
        // Relational mode over an untyped file offers "(all subjects)" first and selects it,
        // giving one row per subject.
        if (c.relational) {
            Get<QRadioButton>(&wizard, "rbRelational")->setChecked(true);
            ASSERT_GE(classes->count(), 1);
            EXPECT_EQ(classes->itemText(0), "(all subjects)");
            EXPECT_EQ(classes->currentIndex(), 0);
            test::WaitUntil([&] { return classes->isEnabled(); });
            EXPECT_EQ(Get<QTableView>(&wizard, "grdData")->model()->rowCount(), 2);
            // No predicate has several values here: the child-table choice changes no row.
            auto* multi = Get<QComboBox>(&wizard, "cbbMultiValues");
            EXPECT_TRUE(multi->isVisible());
            EXPECT_EQ(multi->currentData().toString(), "Join");
            // findData matches the item data "Table", not the text shown.
            multi->setCurrentIndex(multi->findData("Table"));
        }
        Click(&wizard, "btnNext");
        ASSERT_EQ(wizard.CurrentStep(), 1) << (prompter.Messages.empty() ? "" : prompter.Messages.back());
        auto* table = DestTables(&wizard);
        table->setCurrentIndex(table->findText(c.table));
        Click(&wizard, "btnNext");
        ASSERT_EQ(wizard.CurrentStep(), 2) << (prompter.Messages.empty() ? "" : prompter.Messages.back());
        Get<QLineEdit>(&wizard, "edtLogFile")->setText(QString::fromStdString(dir.File("wizard.log")));
        Click(&wizard, "btnNext");
        test::WaitUntil([&] { return !wizard.IsConverting(); }, 60000);
        ASSERT_TRUE(wizard.LastRunOk()) << Get<QPlainTextEdit>(&wizard, "memOutput")->toPlainText().toStdString();
        // The second sort column orders r1's two triples in S-P-O mode.
        auto rows = host->Rows(std::string("select * from ") + c.table + " order by 1, 2");
        EXPECT_EQ(rows, c.rows);

        // One session file per case, named after its table.
        std::string rif = dir.File(std::string(c.table) + ".rif");
        SaveAs(wizard, rif);
        ASSERT_TRUE(fs::exists(rif));
        ExpectTargetLogon(rif);
        Replay(rif, c.table, std::string(c.table) + "_replay");
        EXPECT_EQ(host->Rows(std::string("select * from ") + c.table + "_replay order by 1, 2"), rows);
        if (c.relational) {
            // Reopened, the session shows "(all subjects)" again.
            TImportWizard reopened(*host, "RdfToTable", "File");
            reopened.OpenSession(QString::fromStdString(rif));
            // The relational session reopens on step 2, the summary in this four-step list.
            EXPECT_EQ(reopened.CurrentStep(), 2);
            EXPECT_TRUE(Get<QRadioButton>(&reopened, "rbRelational")->isChecked());
            EXPECT_EQ(Get<QComboBox>(&reopened, "cbbRdfClassType")->currentText(), "(all subjects)");
            // The child-table choice is written as MultiValues=Table and comes back as the combo's
            // item data.
            EXPECT_NE(test::ReadBytes(rif).find("MultiValues=Table"), std::string::npos);
            EXPECT_EQ(Get<QComboBox>(&reopened, "cbbMultiValues")->currentData().toString(), "Table");
        }
    }
}

// A file over the whole-file limit: "Data View As" stays usable, the class
// list holds a class that appears only near the end (read on the worker),
// and its Relational rows come from the whole file.
TEST_F(Wizard, ABigFileOffersTheClassesOfTheWholeFileAndRelationalRows) {
    std::string text;
    // Each comment line is 1001 bytes: "#", 999 "x" and "\n". The loop stops at the first size
    // above kWholeFileLimit, so every triple lies beyond the limit. 2500 untyped subjects follow,
    // and the only rdf:type is on the last subject.
    const std::string comment = "#" + std::string(999, 'x') + "\n";
    while (text.size() <= size_t(TRdfFileStruct::kWholeFileLimit)) text += comment;
    for (int i = 0; i < 2500; ++i)
        text += "<http://ex.org/s" + std::to_string(i) + "> <http://ex.org/p> \"" + std::to_string(i) + "\" .\n";
    text += "<http://ex.org/late> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://ex.org/Late> .\n"
            "<http://ex.org/late> <http://ex.org/p> \"last\" .\n";
    std::string nt = dir.File("big.nt");
    Write(nt, text);
    TImportWizard wizard(*host, "RdfToTable", "File");
    wizard.show();
    auto* file = Get<QLineEdit>(&wizard, "edtDataFile");
    file->setText(QString::fromStdString(nt));
    emit file->editingFinished();
    // Reading a file this size is allowed up to 60000 ms.
    test::WaitUntil([&] { return wizard.SourceLoaded(); }, 60000);
    ASSERT_TRUE(wizard.SourceLoaded());
    EXPECT_TRUE(Get<QGroupBox>(&wizard, "rgDataViewAs")->isEnabled());
    auto* classes = Get<QComboBox>(&wizard, "cbbRdfClassType");
    // Exactly two entries, "(all subjects)" and the one class, which is found although it sits at
    // the very end of the file.
    ASSERT_EQ(classes->count(), 2);
    EXPECT_EQ(classes->itemText(0), "(all subjects)");
    EXPECT_EQ(classes->itemText(1), "http://ex.org/Late");

    Get<QRadioButton>(&wizard, "rbRelational")->setChecked(true);
    // Switching to Relational selects entry 1, the only class, rather than "(all subjects)".
    EXPECT_EQ(classes->currentIndex(), 1);
    auto* grid = Get<QTableView>(&wizard, "grdData");
    // The class has one subject, so one row is awaited; column 0 holds the subject.
    test::WaitUntil([&] { return grid->model()->rowCount() == 1; }, 60000);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "http://ex.org/late");
    EXPECT_TRUE(classes->isEnabled());
    // The read progress bar is hidden once the rows have arrived.
    EXPECT_FALSE(Get<QProgressBar>(&wizard, "pbReadFile")->isVisible());
    // Every subject of the whole file, and the page moves on.
    classes->setCurrentIndex(0);
    test::WaitUntil([&] { return grid->model()->rowCount() > 0 && classes->isEnabled(); }, 60000);
    // The grid holds 20 rows although the file has 2501 subjects.
    EXPECT_EQ(grid->model()->rowCount(), 20);
    Click(&wizard, "btnNext");
    EXPECT_EQ(wizard.CurrentStep(), 1) << (prompter.Messages.empty() ? "" : prompter.Messages.back());
}

TEST_F(Wizard, ASavedSessionOpensOnTheSummaryPageWithItsMap) {
    std::string ttl = dir.File("people.ttl");
    Write(ttl, kPeople);
    host->Exec("create table person (subject varchar(100), name varchar(50), born varchar(20))");
    std::string rif = dir.File("p.rif");
    {
        TImportWizard wizard(*host, "RdfToTable", "File");
        // PresetSourceFile loads the file without typing; this wizard is never shown.
        wizard.PresetSourceFile(QString::fromStdString(ttl));
        test::WaitUntil([&] { return wizard.SourceLoaded(); });
        Click(&wizard, "btnNext");
        auto* table = DestTables(&wizard);
        table->setCurrentIndex(table->findText("person"));
        // S-P-O columns map by position onto three fields; leave out the object.
        auto* grid = Get<QTableWidget>(&wizard, "grdFields");
        // Column 0 of each row is its check box, so unchecking row 2 leaves the object column out
        // of the map.
        grid->item(2, 0)->setCheckState(Qt::Unchecked);
        Click(&wizard, "btnNext");
        ASSERT_EQ(wizard.CurrentStep(), 2);
        Get<QSpinBox>(&wizard, "edtErrorsToAllow")->setValue(7);
        // SaveAllPages writes each page's controls into the session first; SaveToFile then writes
        // the session without the save window.
        wizard.SaveAllPages();
        wizard.Session().SaveToFile(rif);
    }
    TImportWizard reopened(*host, "RdfToTable", "File");
    reopened.OpenSession(QString::fromStdString(rif));
    // Reopened, the wizard goes to the summary page (step 2). The table, the error allowance and
    // the map come back from the file.
    EXPECT_EQ(reopened.CurrentStep(), 2);
    EXPECT_EQ(DestTables(&reopened)->currentText(), "person");
    EXPECT_EQ(Get<QSpinBox>(&reopened, "edtErrorsToAllow")->value(), 7);
    auto* grid = Get<QTableWidget>(&reopened, "grdFields");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(static_cast<QComboBox*>(grid->cellWidget(1, 2))->currentText(), "name");

    // A session whose source file is gone does not open.
    fs::remove(ttl);
    // The appender is attached to the global log for this scope, so the cause written during
    // OpenSession can be checked below.
    TMemoryLogAppender log;
    ScopedAppender attached(TLog::Global(), log);
    TImportWizard broken(*host, "RdfToTable", "File");
    // The inner catch checks the exception's text and rethrows it, so EXPECT_THROW still sees an
    // exception. The detailed reason goes to the log.
    EXPECT_THROW(
        {
            try {
                broken.OpenSession(QString::fromStdString(rif));
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Can not load session");
                throw;
            }
        },
        std::exception);
    EXPECT_NE(log.GetText().find("Class: TRdfSourceController.LoadSessionOptions, Rdf File: \"" + ttl + "\" not exists."),
              std::string::npos)
        << log.GetText();
}

TEST_F(Wizard, LoadingASessionKeepsAHandMadeMapAndLaterChangesStillRefreshIt) {
    std::string ttl = dir.File("people.ttl");
    Write(ttl, kPeople);
    host->Exec("create table person (subject varchar(100), name varchar(50), born varchar(20))");
    host->Exec("create table person2 (subject varchar(100), name varchar(50), born varchar(20))");
    // A table named after the file is what a new source offers; the session chose another one.
    host->Exec("create table people (subject varchar(100), name varchar(50), born varchar(20))");
    std::string rif = dir.File("swapped.rif");
    {
        TImportWizard wizard(*host, "RdfToTable", "File");
        wizard.PresetSourceFile(QString::fromStdString(ttl));
        test::WaitUntil([&] { return wizard.SourceLoaded(); });
        Click(&wizard, "btnNext");
        auto* table = DestTables(&wizard);
        // With no session, the table named after people.ttl is offered first.
        EXPECT_EQ(table->currentText(), "people");
        table->setCurrentIndex(table->findText("person"));
        Get<QComboBox>(&wizard, "cbbLoadType")->setCurrentText("Replace");
        // By position the map is subject, name, born; the user swaps the last two.
        auto* grid = Get<QTableWidget>(&wizard, "grdFields");
        ASSERT_EQ(grid->rowCount(), 3);
        // field(row) gives the target-field combo in column 2 of that row.
        auto field = [&](int row) { return static_cast<QComboBox*>(grid->cellWidget(row, 2)); };
        ASSERT_EQ(field(1)->currentText(), "name");
        field(1)->setCurrentText("born");
        field(2)->setCurrentText("name");
        Click(&wizard, "btnNext");
        ASSERT_EQ(wizard.CurrentStep(), 2) << (prompter.Messages.empty() ? "" : prompter.Messages.back());
        wizard.SaveAllPages();
        wizard.Session().SaveToFile(rif);
    }
    TImportWizard reopened(*host, "RdfToTable", "File");
    reopened.OpenSession(QString::fromStdString(rif));
    auto* grid = Get<QTableWidget>(&reopened, "grdFields");
    ASSERT_EQ(grid->rowCount(), 3);
    auto field = [&](int row) { return static_cast<QComboBox*>(grid->cellWidget(row, 2))->currentText(); };
    // Loading filled the controls without running the change handling (which
    // would offer "people" and map automatically).
    EXPECT_EQ(DestTables(&reopened)->currentText().toStdString(), "person");
    // The load type comes back as saved.
    EXPECT_EQ(Get<QComboBox>(&reopened, "cbbLoadType")->currentText().toStdString(), "Replace");
    EXPECT_EQ(field(1), "born");
    EXPECT_EQ(field(2), "name");
    // The text after << is built only when the check fails, so front() is read only when there is
    // a message.
    EXPECT_TRUE(prompter.Messages.empty()) << prompter.Messages.front();
    // Once loaded, a new table maps again.
    auto* table = DestTables(&reopened);
    // Choosing person2 runs the change handling, which maps by position again and undoes the
    // hand-made swap.
    table->setCurrentIndex(table->findText("person2"));
    EXPECT_EQ(field(1), "name");
    EXPECT_EQ(field(2), "born");
}

TEST_F(Wizard, StepListsTitlesAndTheFirstPageWithoutBack) {
    // For each kind and origin: the step keys, the captions under them, the first page's object
    // name and the control that should hold focus.
    struct Case {
        const char* kind;
        const char* origin;
        QStringList keys;
        QStringList captions;
        const char* firstPage;
        const char* focus;
    } cases[] = {
        {"RdfToTable", "File", {"Source", "Target", "Summary", "Convert"},
         {"Open Source", "Set Target", "Summary", "Convert Data"}, "SourcePage", "edtDataFile"},
        {"RdfToTable", "Url", {"Url", "Source", "Target", "Summary", "Convert"},
         {"Open Url", "Config Source", "Set Target", "Summary", "Convert Data"}, "UrlPage", "edtUrl"},
        {"RdfSetToTable", "File", {"Open Source", "Source Config", "Target", "Summary", "Convert"},
         {"Open Source Set", "Config Source", "Set Target", "Summary", "Convert Data"}, "FolderPage", "edtDataFolder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.origin);
        TImportWizard wizard(*host, c.kind, c.origin);
        wizard.show();
        EXPECT_EQ(wizard.StepKeys(), c.keys);
        auto* steps = Get<QListWidget>(&wizard, "StepList");
        // The step list, the keys and the pages must all have the same count.
        ASSERT_EQ(steps->count(), c.keys.size());
        const auto& pages = wizard.Wizard().Pages();
        ASSERT_EQ(static_cast<int>(pages.size()), c.keys.size());
        for (int i = 0; i < c.keys.size(); ++i) {
            // Each list item is the key, a line break, three spaces and the caption. Each page's
            // window title is its key.
            EXPECT_EQ(steps->item(i)->text(), c.keys[i] + "\n   " + c.captions[i]);
            EXPECT_EQ(pages[i]->windowTitle(), c.keys[i]);
        }
        EXPECT_EQ(pages.front()->objectName(), c.firstPage);
        EXPECT_EQ(wizard.CurrentStep(), 0);
        EXPECT_EQ(steps->currentRow(), 0);
        // The keyboard starts in the first page's file, address or folder field.
        ASSERT_TRUE(wizard.focusWidget());
        EXPECT_EQ(wizard.focusWidget()->objectName(), c.focus);
        EXPECT_FALSE(Get<QPushButton>(&wizard, "btnBack")->isVisible());
    }
}

TEST_F(Wizard, TargetPageShowsTheUpdateKeyOnlyForUpdatingLoadsWithUniqueColumnsFirst) {
    std::string ttl = dir.File("people.ttl");
    Write(ttl, kPeople);
    // name is the first column and the unique subject the second, so the key order checked below
    // shows unique columns moved to the front.
    host->Exec("create table keyed (name varchar(50), subject varchar(100), born varchar(20))");
    host->Exec("create unique index keyed_subject on keyed (subject)");
    TImportWizard wizard(*host, "RdfToTable", "File");
    wizard.show();
    wizard.PresetSourceFile(QString::fromStdString(ttl));
    test::WaitUntil([&] { return wizard.SourceLoaded(); });
    Click(&wizard, "btnNext");
    auto* table = DestTables(&wizard);
    table->setCurrentIndex(table->findText("keyed"));
    auto* loadType = Get<QComboBox>(&wizard, "cbbLoadType");
    auto* key = Get<QComboBox>(&wizard, "cbbUpdateKey");
    // The key is hidden for the default load type and shown, with its label, for Update.
    EXPECT_FALSE(key->isVisible());
    loadType->setCurrentText("Update");
    EXPECT_TRUE(key->isVisible());
    EXPECT_TRUE(Get<QLabel>(&wizard, "lblUpdateKey")->isVisible());
    QStringList keys;
    for (int i = 0; i < key->count(); ++i) keys << key->itemText(i);
    // subject comes first because of its unique index; the other columns follow in table order.
    EXPECT_EQ(keys, (QStringList{"subject", "name", "born"}));
    loadType->setCurrentText("Append");
    EXPECT_FALSE(key->isVisible());
    // Upsert also needs an update key. Next refuses with "select update key" and the wizard stays
    // on step 1.
    loadType->setCurrentText("Upsert");
    Click(&wizard, "btnNext");
    EXPECT_EQ(prompter.Messages.back(), "select update key");
    EXPECT_EQ(wizard.CurrentStep(), 1);
}

TEST_F(Wizard, SummaryPageRowChoiceAndAnUnusableLogFile) {
    TImportWizard wizard(*host, "RdfToTable", "File");
    wizard.show();
    auto* rows = Get<QComboBox>(&wizard, "cbbConvertRows");
    auto* count = Get<QSpinBox>(&wizard, "edtConvertRows");
    auto* skip = Get<QSpinBox>(&wizard, "edtSkipRows");
    // "Part" shows the row count and the skip field with its label; "All" hides the count and the
    // skip field.
    rows->setCurrentText("Part");
    EXPECT_FALSE(count->isHidden());
    EXPECT_FALSE(Get<QLabel>(&wizard, "lblSkipRows")->isHidden());
    count->setValue(5);
    skip->setValue(2);
    rows->setCurrentText("All");
    EXPECT_TRUE(count->isHidden());
    EXPECT_TRUE(skip->isHidden());
    // After "All", the session gets a count of 0, but the skip value 2 is kept.
    wizard.SaveAllPages();
    EXPECT_EQ(wizard.Session().RowsSelect().LoadRowsType, "All");
    EXPECT_EQ(wizard.Session().RowsSelect().LoadRows, 0);
    EXPECT_EQ(wizard.Session().RowsSelect().SkipRows, 2);

    // The log file is typed or chosen; a name that cannot be created is
    // refused when typed, kept for correcting, and no run starts without it.
    auto* log = Get<QLineEdit>(&wizard, "edtLogFile");
    EXPECT_FALSE(log->isReadOnly());
    // plain is a regular file, so "plain/run.log" cannot be created under it.
    std::string plain = dir.File("plain");
    Write(plain, "x");
    log->setText(QString::fromStdString(plain + "/run.log"));
    emit log->editingFinished();
    ASSERT_FALSE(prompter.Messages.empty());
    // The message starts with the quoted path and asks for another file; the field keeps the typed
    // path for correcting.
    EXPECT_EQ(prompter.Messages.back().rfind("Can not create log file \"" + plain + "/run.log\": ", 0), 0u)
        << prompter.Messages.back();
    EXPECT_NE(prompter.Messages.back().find(", please select another file."), std::string::npos);
    EXPECT_EQ(log->text().toStdString(), plain + "/run.log");
    const size_t shown = prompter.Messages.size();
    // Run is refused while the log is unusable: no conversion starts, the step stays 0 and exactly
    // one more message is shown.
    wizard.Wizard().Run();
    EXPECT_FALSE(wizard.IsConverting());
    EXPECT_EQ(wizard.CurrentStep(), 0);
    EXPECT_EQ(prompter.Messages.size(), shown + 1);
    // A log chosen again keeps what earlier runs wrote into it.
    std::string earlier = dir.File("earlier.log");
    Write(earlier, "an earlier run\n");
    // Choosing an existing log leaves its earlier content in place.
    log->setText(QString::fromStdString(earlier));
    emit log->editingFinished();
    EXPECT_EQ(Read(earlier), "an earlier run\n");
}

TEST(WizardFramework, MissingOrMistypedControlsAndUnboundSubControllersRaiseTheirTexts) {
    QWidget page;
    page.setObjectName("SummaryPage");
    // Runs fn and returns the exception's text, or "no error" when nothing was thrown.
    auto message = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    TGridPreviewUIPackage preview;
    // Binding looks controls up by name under the page; a missing one raises a text naming both
    // the control and the page.
    EXPECT_EQ(message([&] { preview.Bind(&page); }), "Can not find 'grdPreview' in 'SummaryPage'");
    (new QLabel(&page))->setObjectName("grdPreview");
    // A control of the wrong class raises a cast error naming the expected and the real type.
    EXPECT_EQ(message([&] { preview.Bind(&page); }), "Cast Error: QObject to QTableWidget, Real type: QLabel");
    // Optional controls may be absent: the field map binds without "cbMapColumns".
    QWidget target;
    target.setObjectName("TargetPage");
    (new QTableWidget(&target))->setObjectName("grdFields");
    (new QPushButton(&target))->setObjectName("btnSelectAll");
    (new QPushButton(&target))->setObjectName("btnSelectNone");
    TFieldMapUIPackage map;
    EXPECT_EQ(message([&] { map.Bind(&target); }), "no error");
    // The absent optional control is left null instead of raising.
    EXPECT_EQ(map.cbMapColumns, nullptr);

    // The owner adds a sub-controller but does not override InitUIForSubControllers, so Init
    // raises the text checked below.
    class TOwner : public TDataConvertController {
    public:
        TOwner() { AddSubController(std::make_unique<TEmptyController>("TPart")); }
        const char* ClassName() const override { return "TOwnerController"; }
    } owner;
    EXPECT_EQ(message([&] { owner.Init(nullptr); }),
              "Should inherited InitUIForSubControllers for UOwnerController.TOwnerController");
}

TEST(WizardFramework, SuspendedEventsDoNotReachTheChangeCallback) {
    QComboBox combo;
    combo.setObjectName("cbbChoice");
    combo.addItems({"a", "b", "c"});
    class TView : public TDataConvertView {
    public:
        explicit TView(QComboBox* c) {
            // Index changes call Changed, and RegisterEvent records the combo's "OnChange". The
            // key is the object name, a dot and the event name.
            QObject::connect(c, &QComboBox::currentIndexChanged, c, [this] { Changed(); });
            RegisterEvent(c, "OnChange");
        }
    } view(&combo);
    int changes = 0;
    view.SetOnChange([&](TDataConvertView*) { ++changes; });
    EXPECT_EQ(view.EventKeys(), (std::vector<std::string>{"cbbChoice.OnChange"}));
    // While suspended, neither the index change nor a direct Changed call reaches the callback.
    view.SuspendEvents();
    combo.setCurrentIndex(1);
    view.Changed();
    EXPECT_EQ(changes, 0);
    view.ResumeEvents();
    combo.setCurrentIndex(2);
    // After ResumeEvents, one index change gives exactly one call.
    EXPECT_EQ(changes, 1);
}

// Closing a wizard whose target is set, from any page (Escape here): the
// question offers Save, Discard and Cancel; Cancel and a cancelled save
// window return to the wizard as it was.
TEST_F(Wizard, ClosingAChangedWizardAsksSaveDiscardOrCancel) {
    std::string ttl = dir.File("people.ttl");
    Write(ttl, kPeople);
    host->Exec("create table spo (subject varchar(200), predicate varchar(200), object varchar(200))");
    struct Case {
        // answer is the reply to the save question. saveWindow says whether the save window is
        // expected and which button ends it. closes says whether the wizard should end hidden.
        TSaveAnswer answer;
        const char* saveWindow;  // "" none, "ok" or "cancel"
        bool closes;
    } cases[] = {
        {TSaveAnswer::Cancel, "", false},
        {TSaveAnswer::Save, "cancel", false},
        {TSaveAnswer::Save, "ok", true},
        {TSaveAnswer::Discard, "", true},
    };
    // n numbers the cases for the trace and for each case's file name.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        TImportWizard wizard(*host, "RdfToTable", "File");
        wizard.show();
        wizard.PresetSourceFile(QString::fromStdString(ttl));
        test::WaitUntil([&] { return wizard.SourceLoaded(); });
        Click(&wizard, "btnNext");
        ASSERT_EQ(wizard.CurrentStep(), 1);
        auto* table = Get<QComboBox>(&wizard, "cbbDestTable");
        table->setCurrentIndex(table->findText("spo"));
        // Questions are cleared so that each case counts only its own question.
        prompter.Questions.clear();
        prompter.SaveAnswer = c.answer;
        std::string file = dir.File("closing" + std::to_string(n++) + ".rif");
        uitest::TModalDriver driver;
        // A non-empty saveWindow expects the save window. The handler captures file and c by
        // reference; both live until this iteration ends.
        if (*c.saveWindow)
            driver.Expect("SaveSessionDlg", [&](QWidget* dlg) {
                dlg->findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(file));
                dlg->findChild<QPushButton*>(std::string(c.saveWindow) == "ok" ? "btnOK" : "btnCancel")->click();
            });
        // Escape closes the wizard, which asks the save question through the prompter.
        QTest::keyClick(&wizard, Qt::Key_Escape);
        EXPECT_TRUE(driver.Done());
        ASSERT_EQ(prompter.Questions.size(), 1u);
        EXPECT_EQ(prompter.Questions[0].rfind("Save changed session now?\r\n", 0), 0u) << prompter.Questions[0];
        EXPECT_EQ(wizard.isVisible(), !c.closes);
        // The session file exists only when the save window was confirmed.
        EXPECT_EQ(fs::exists(file), std::string(c.saveWindow) == "ok");
        if (!c.closes) {
            // Still on the target page, with the table chosen.
            EXPECT_EQ(wizard.CurrentStep(), 1);
            EXPECT_EQ(table->currentText(), "spo");
            // Discard lets this final close go through without another save window.
            prompter.SaveAnswer = TSaveAnswer::Discard;
            wizard.close();
        }
    }
    // The answer is cleared after the loop.
    prompter.SaveAnswer.reset();
}

// The source page's text box belongs to the file named now: a missing file
// clears what the previous file (here its parse error) left there.
TEST_F(Wizard, AMissingFileClearsThePreviousFilesParseError) {
    std::string bad = dir.File("bad.jsonld");
    // A JSON-LD document cut off after its first key, so parsing fails.
    Write(bad, "{\"@id\": ");
    TImportWizard wizard(*host, "RdfToTable", "File");
    wizard.show();
    auto* file = Get<QLineEdit>(&wizard, "edtDataFile");
    auto* text = Get<QPlainTextEdit>(&wizard, "edtFileData");
    auto* view = wizard.Wizard().Configuration().RdfSourceController().SourceView();
    file->setText(QString::fromStdString(bad));
    emit file->editingFinished();
    // Parsing fails, so the wait is on the view's parsing flag rather than on SourceLoaded.
    test::WaitUntil([&] { return !view->IsParsing(); });
    ASSERT_FALSE(wizard.SourceLoaded());
    // The failed parse left text in the box.
    EXPECT_FALSE(text->toPlainText().isEmpty());
    std::string missing = dir.File("missing.ttl");
    file->setText(QString::fromStdString(missing));
    emit file->editingFinished();
    ASSERT_FALSE(prompter.Messages.empty());
    // The missing file gives this message and empties the text box.
    EXPECT_EQ(prompter.Messages.back(), "Rdf File: \"" + missing + "\" not exists.");
    EXPECT_TRUE(text->toPlainText().isEmpty()) << text->toPlainText().toStdString();
}

// A run that fails outright (the table went away after it was chosen)
// says so on the convert page and in the log, never "Errors: 0".
TEST_F(Wizard, AFailedRunReportsTheFailureOnThePageAndInTheLog) {
    std::string ttl = dir.File("people.ttl");
    Write(ttl, kPeople);
    host->Exec("create table spo (subject varchar(200), predicate varchar(200), object varchar(200))");
    TImportWizard wizard(*host, "RdfToTable", "File");
    wizard.show();
    wizard.PresetSourceFile(QString::fromStdString(ttl));
    test::WaitUntil([&] { return wizard.SourceLoaded(); });
    Click(&wizard, "btnNext");
    auto* table = DestTables(&wizard);
    table->setCurrentIndex(table->findText("spo"));
    Click(&wizard, "btnNext");
    std::string log = dir.File("failed.log");
    Get<QLineEdit>(&wizard, "edtLogFile")->setText(QString::fromStdString(log));
    // The table is dropped after it was chosen and before the run starts, so the run itself fails.
    host->Exec("drop table spo");
    Click(&wizard, "btnNext");
    test::WaitUntil([&] { return !wizard.IsConverting(); }, 60000);
    EXPECT_FALSE(wizard.LastRunOk());
    // The errors label reads "Failed" instead of a count, and the notice carries the database's
    // error text.
    std::string errors = Get<QLabel>(&wizard, "lblErrors")->text().toStdString();
    std::string notify = Get<QLabel>(&wizard, "lblNotify")->text().toStdString();
    std::string output = Get<QPlainTextEdit>(&wizard, "memOutput")->toPlainText().toStdString();
    std::string logText = Read(log);
    EXPECT_EQ(errors, "Failed") << output;
    EXPECT_EQ(notify, "Error, please see log.    no such table: spo") << output;
    // The same summary line, with the data mode and the database's error, must appear both in the
    // page's output and in the log.
    const std::string summary = "Convert Failed: " + ttl + " DataMode: S-P-O (no such table: spo)";
    EXPECT_NE(output.find(summary), std::string::npos) << output;
    EXPECT_NE(logText.find(summary), std::string::npos) << logText;
}

TEST_F(Wizard, AfterARunViewShowsTheTableAndCloseAsksToSaveTheChangedSession) {
    std::string ttl = dir.File("people.ttl");
    Write(ttl, kPeople);
    host->Exec("create table spo (subject varchar(200), predicate varchar(200), object varchar(200))");
    TImportWizard wizard(*host, "RdfToTable", "File");
    wizard.show();
    wizard.PresetSourceFile(QString::fromStdString(ttl));
    test::WaitUntil([&] { return wizard.SourceLoaded(); });
    Click(&wizard, "btnNext");
    auto* table = DestTables(&wizard);
    table->setCurrentIndex(table->findText("spo"));
    Click(&wizard, "btnNext");
    Get<QLineEdit>(&wizard, "edtLogFile")->setText(QString::fromStdString(dir.File("run.log")));
    // View stays disabled until a run has written to the table.
    EXPECT_FALSE(Get<QPushButton>(&wizard, "btnView")->isEnabled());
    Click(&wizard, "btnNext");
    test::WaitUntil([&] { return !wizard.IsConverting(); }, 60000);
    ASSERT_TRUE(wizard.LastRunOk()) << Get<QPlainTextEdit>(&wizard, "memOutput")->toPlainText().toStdString();
    // count(*) gives one row holding the count as text, which is compared with the SQL window's
    // row count below.
    auto rows = host->Rows("select count(*) from spo");
    ASSERT_EQ(rows.size(), 1u);

    // "View" opens the table in an SQL window that runs its select.
    int shown = -1;
    uitest::TModalDriver driver;
    driver.Expect("DestinationView", [&](QWidget* dlg) {
        auto* form = dlg->findChild<TSqlForm*>();
        // The SQL window runs its select in the background; the wait ends once it has stopped and
        // has rows, or after 20000 ms.
        uitest::WaitFor([&] { return !form->IsRunning() && form->ResultModel().rowCount() > 0; }, 20000);
        shown = form->ResultModel().rowCount();
        // reject closes the window without further action.
        static_cast<QDialog*>(dlg)->reject();
    });
    Click(&wizard, "btnView");
    ASSERT_TRUE(driver.Done());
    EXPECT_EQ(std::to_string(shown), rows[0]);

    // Changing a setting after the run makes the session count as changed, so closing asks the
    // save question.
    Get<QSpinBox>(&wizard, "edtErrorsToAllow")->setValue(9);
    // Answer false declines the save; the wizard closes anyway.
    prompter.Answer = false;
    Click(&wizard, "btnClose");
    ASSERT_EQ(prompter.Questions.size(), 1u);
    EXPECT_EQ(prompter.Questions[0].rfind("Save changed session now?\r\n", 0), 0u) << prompter.Questions[0];
    EXPECT_FALSE(wizard.isVisible());
}

TEST(FieldMapRules, AutoMapAndChecks) {
    // Names, then names with separators made "_", then positions.
    EXPECT_EQ(AutoMapFields({"subject", " foaf:name ", "ex/born"}, {"subject", "foaf_name", "ex_born"}),
              (std::vector<std::string>{"subject", "foaf_name", "ex_born"}));
    // No name matches, so sources map by position: a to x and b to y.
    EXPECT_EQ(AutoMapFields({"a", "b"}, {"x", "y"}), (std::vector<std::string>{"x", "y"}));
    // b finds its namesake, and a stays unmapped instead of taking x by position.
    EXPECT_EQ(AutoMapFields({"a", "b"}, {"x", "y", "b"}), (std::vector<std::string>{"", "b"}));
    // With no target fields, every source maps to "".
    EXPECT_EQ(AutoMapFields({"a"}, {}), (std::vector<std::string>{""}));

    // Each row is a check flag, a source, a target and two more texts. The result holds the
    // message and the zero-based index of the offending row, or -1 when no single row is at fault.
    struct Case {
        std::vector<TFieldMapRow> rows;
        std::string key;
        std::string message;
        int row;
    } cases[] = {
        {{{false, "a", "x", "", ""}}, "", "please select table fields.", -1},
        {{{true, "a", "x", "", ""}, {true, "b", "", "", ""}}, "", "please config field #2", 1},
        {{{true, "a", "x", "", ""}, {false, "b", "x", "", ""}, {true, "c", "x", "", ""}}, "", "field #3 should not same as field #1 please change it.", 2},
        {{{true, "a", "x", "", ""}}, "id", "Please check Update Key: id", -1},
        {{{true, "a", "id", "", ""}}, "id", "", -1},
    };
    // "#2" reports row index 1. Field #3 clashes with #1, while unchecked row 2 with the same
    // target is not counted. A key absent from the targets is refused, and one present passes with
    // "".
    for (const auto& c : cases) {
        auto p = CheckFieldMap(c.rows, c.key);
        EXPECT_EQ(p.Message, c.message);
        EXPECT_EQ(p.Row, c.row) << c.message;
    }
    // A blank name " " counts as no name. A load type is required, Upsert needs a key, and Update
    // with a key passes with "".
    EXPECT_EQ(CheckTargetTable(" ", "Append", ""), "select table name");
    EXPECT_EQ(CheckTargetTable("t", "", ""), "select load type");
    EXPECT_EQ(CheckTargetTable("t", "Upsert", ""), "select update key");
    EXPECT_EQ(CheckTargetTable("t", "Update", "id"), "");
    // The query is dropped and the last path segment kept. An address ending in "/" gets "a" plus
    // the default extension. A folder with or without a trailing "/" gives a single separator.
    EXPECT_EQ(ProposedDownloadName("https://h/x/data.rdf?v=1", "/d", "rdf"), "/d/data.rdf");
    EXPECT_EQ(ProposedDownloadName("https://h/", "/d/", "rdf"), "/d/a.rdf");
    // A Turtle address stays Turtle (".ttl.rdf" would be read as RDF/XML).
    EXPECT_EQ(ProposedDownloadName("https://h/exports/people.ttl?version=3", "/d", "rdf"), "/d/people.ttl");
    EXPECT_EQ(ProposedDownloadName("https://h/exports/graphs.trig", "/d", "rdf"), "/d/graphs.trig");
    // A name whose extension is not an RDF one keeps it and gets the default added: "books.php"
    // becomes "books.php.rdf".
    EXPECT_EQ(ProposedDownloadName("https://h/books.php?id=1", "/d", "rdf"), "/d/books.php.rdf");

    // New tables' column types, from the sample values.
    struct TypeCase {
        std::vector<std::string> values;
        const char* type;
    } types[] = {
        {{"1990-01-02", "", "2001-07-15"}, "ftDate"},
        {{"02.01.1990", "31.12.1985"}, "ftDate"},
        {{"1990-01-02T10:30:00", "1990-01-02 08:00:00.5+02:00"}, "ftTimeStamp"},
        {{"1990-01-02", "1990-01-02T10:30"}, "ftTimeStamp"},
        {{"12", "-3", "0"}, "ftInteger"},
        {{"12", "9876543210"}, "ftLargeint"},
        {{"12", "12.5", "1e3"}, "ftFloat"},
        {{"true", "no", "Yes"}, "ftBoolean"},
        {{"1", "0"}, "ftInteger"},
        {{"12", "twelve"}, "ftString"},
        {{"1990-01-02", "not a date"}, "ftString"},
        {{"", " "}, "ftString"},
    };
    // An empty sample does not stop the first case from proposing ftDate, and all-blank samples
    // give ftString. A date mixed with a date-time gives ftTimeStamp. 9876543210 is above
    // 2147483647, and that pair proposes ftLargeint. "1" and "0" stay ftInteger rather than
    // ftBoolean. One unreadable value turns the column to ftString.
    for (const auto& t : types) EXPECT_EQ(ProposeFieldType(t.values), t.type) << t.values.front();
}

}  // namespace
}  // namespace lw
