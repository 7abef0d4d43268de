/*
 * Checks the class registry and its naming. It covers composing qualified names from class and
 * database type, normalizing database type names and creating registered classes by name. It also
 * checks the errors for unknown names and for wrong base classes.
 */
#include "base/RttiUtil.h"

#include <gtest/gtest.h>

#include "base/Log.h"

namespace lw {
namespace {

// Local classes under TObject; only TAcmeDBHelper derives from the helper base.
class TTestHelperBase : public TObject {
    LW_CLASS(TTestHelperBase)
};
class TAcmeDBHelper : public TTestHelperBase {
    LW_CLASS(TAcmeDBHelper)
};
class TUnrelated : public TObject {
    LW_CLASS(TUnrelated)
};

TEST(RttiUtil, QualifiedNamesAreComposedFromTheClassName) {
    // The qualified name is the class name with its leading T turned into U, then a dot, then the
    // class name, as in UDB2DBHelper.TDB2DBHelper. DBClassName first normalizes the type, so
    // sqlite3 gives Sqlite.
    EXPECT_EQ(TRttiUtil::QualifiedName("TDB2DBHelper"), "UDB2DBHelper.TDB2DBHelper");
    EXPECT_EQ(DBClassName("DB2", "DBHelper"), "UDB2DBHelper.TDB2DBHelper");
    EXPECT_EQ(DBClassName("sqlite3", "Writer"), "USqliteWriter.TSqliteWriter");
}

TEST(RttiUtil, DatabaseTypeNames) {
    struct {
        const char* in;
        const char* normalized;
        const char* provider;
    } cases[] = {
        {"DB2", "DB2", "DB2"},           {"Microsoft SQL SERVER", "MsSql", "SQL Server"},
        {"postgresql", "Postgres", "PostgreSQL"}, {"MySQL 8", "Mysql", "MySQL"},
        {"SQLite", "Sqlite", "SQLite"},  {"dBase DBF", "DBF", "DBF"},
    };
    // Each spelling normalizes to one type name, and the provider name is looked up from that
    // normalized name.
    for (auto& c : cases) {
        EXPECT_EQ(NormalizeDBType(c.in), c.normalized) << c.in;
        EXPECT_EQ(ProviderName(NormalizeDBType(c.in)), c.provider) << c.in;
    }
    // Conversion prefixes map to type names, and DB2 maps to itself.
    EXPECT_EQ(DBTypeFromConversionPrefix("PG"), "Postgres");
    EXPECT_EQ(DBTypeFromConversionPrefix("Mdb"), "Access");
    EXPECT_EQ(DBTypeFromConversionPrefix("DB2"), "DB2");
}

TEST(RttiUtil, CreatesRegisteredClassesByName) {
    TRttiUtil::RegisterClass<TAcmeDBHelper>();
    // Registering the same class again does not raise.
    TRttiUtil::RegisterClass<TAcmeDBHelper>();  // twice is harmless
    auto obj = TRttiUtil::CreateInstanceAs<TTestHelperBase>(DBClassName("Acme", "DBHelper"));
    EXPECT_STREQ(obj->ClassName(), "TAcmeDBHelper");
}

TEST(RttiUtil, UnknownNameLogsOneErrorAndRaisesTheSameText) {
    TMemoryLogAppender mem;
    ScopedAppender attach(TLog::Global(), mem);
    try {
        TRttiUtil::CreateInstance("UNothing.TNothing");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Can not find class type: UNothing.TNothing");
    }
    std::string text = mem.GetText();
    EXPECT_NE(text.find("[error]\tCan not find class type: UNothing.TNothing"), std::string::npos);
    // find equal to rfind shows that the error text was logged exactly once.
    EXPECT_EQ(text.find("Can not find"), text.rfind("Can not find"));
}

TEST(RttiUtil, WrongClassRaisesCastError) {
    TRttiUtil::RegisterClass<TUnrelated>();
    try {
        TRttiUtil::CreateInstanceAs<TTestHelperBase>("UUnrelated.TUnrelated");
        FAIL();
    } catch (const Error& e) {
        // The message names the registry's base type, the requested type and the created object's
        // real type.
        EXPECT_STREQ(e.what(), "Cast Error: TObject to TTestHelperBase, Real type: TUnrelated");
    }
}

}  // namespace
}  // namespace lw
