/*
 * Keeps the class registry in a function-local static map from qualified name to a pair of
 * constructors, guarded by a function-local static mutex, so both exist on first use whatever the
 * order of static initialisation. RegisterClass fills entries. The Create functions copy a
 * constructor out under the lock and call it after releasing it. Unknown names go through Unknown,
 * which logs and raises. The database helpers turn loose type texts into normalised names that
 * DBClassName passes to QualifiedName.
 */
#include "base/RttiUtil.h"

#include <map>
#include <mutex>

#include "base/Log.h"
#include "base/StrUtil.h"

namespace lw {

namespace {
// Either constructor may be empty; an entry registered only as a component has an empty ctor, and
// one registered only as a plain class has an empty ownerCtor.
struct Entry {
    TRttiUtil::Ctor ctor;
    TRttiUtil::OwnerCtor ownerCtor;
};
std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
// A std::map with the default ordering, so lookups are case-sensitive and RegisteredNames comes
// out in byte order of the names.
std::map<std::string, Entry>& Registry() {
    static std::map<std::string, Entry> r;
    return r;
}

// Marked noreturn so that CreateComponent may end on this call without a return statement.
[[noreturn]] void Unknown(const std::string& name) {
    std::string text = "Can not find class type: " + name;
    TLog::Global().Error(text);
    throw Error(text);
}
}  // namespace

std::string TRttiUtil::QualifiedName(std::string_view className) {
    std::string_view bare = className;
    // Only one leading 'T' is stripped: "TFoo" and "Foo" both give "UFoo.TFoo", "TTFoo" gives
    // "UTFoo.TTFoo", and an empty name gives "U.T".
    if (!bare.empty() && bare[0] == 'T') bare.remove_prefix(1);
    return "U" + std::string(bare) + "." + "T" + std::string(bare);
}

void TRttiUtil::RegisterClass(const std::string& className, Ctor ctor, OwnerCtor ownerCtor) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    // operator[] creates the entry on first registration; an empty constructor argument leaves the
    // stored one in place, so RegisterClass<T> and RegisterComponent<T> for the same class keep
    // both.
    auto& e = Registry()[QualifiedName(className)];
    if (ctor) e.ctor = std::move(ctor);
    if (ownerCtor) e.ownerCtor = std::move(ownerCtor);
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    return Registry().count(qualifiedName) != 0;
}

std::vector<std::string> TRttiUtil::RegisteredNames() {
    std::lock_guard<std::mutex> lock(RegistryLock());
    std::vector<std::string> names;
    names.reserve(Registry().size());
    for (const auto& [name, entry] : Registry()) names.push_back(name);
    return names;
}

std::unique_ptr<TObject> TRttiUtil::CreateInstance(const std::string& qualifiedName) {
    Ctor ctor;
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        auto it = Registry().find(qualifiedName);
        // The constructor is copied out so it runs after the lock is released, letting a
        // constructor itself register or create classes without deadlocking on the non-recursive
        // mutex.
        if (it != Registry().end()) ctor = it->second.ctor;
    }
    if (!ctor) Unknown(qualifiedName);
    return ctor();
}

std::unique_ptr<TObject> TRttiUtil::CreateComponent(const std::string& qualifiedName, TObject* owner) {
    OwnerCtor ctor;
    Ctor plain;
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        auto it = Registry().find(qualifiedName);
        if (it != Registry().end()) {
            ctor = it->second.ownerCtor;
            plain = it->second.ctor;
        }
    }
    // The owner constructor is preferred; a class registered only with a plain constructor is
    // still created, and the owner is then ignored.
    if (ctor) return ctor(owner);
    if (plain) return plain();
    Unknown(qualifiedName);
}

std::string TRttiUtil::CastErrorText(const std::string& from, const std::string& expected, const std::string& actual) {
    return "Cast Error: " + from + " to " + expected + ", Real type: " + actual;
}

std::string NormalizeDBType(std::string_view type) {
    // Case-insensitive substring tests in this order; the first match wins, and any other text is
    // returned with its case unchanged.
    if (ContainsText(type, "postgres")) return "Postgres";
    if (ContainsText(type, "sql server")) return "MsSql";
    if (ContainsText(type, "mysql")) return "Mysql";
    if (ContainsText(type, "sqlite")) return "Sqlite";
    if (ContainsText(type, "dbf")) return "DBF";
    return std::string(type);
}

std::string DBTypeFromConversionPrefix(std::string_view prefix) {
    if (prefix == "My") return "Mysql";
    if (prefix == "Ora") return "Oracle";
    if (prefix == "PG") return "Postgres";
    if (prefix == "Sql") return "MsSql";
    if (prefix == "Mdb") return "Access";
    return std::string(prefix);
}

// Types without a mapping, such as "Oracle" or "DBF", pass through unchanged.
std::string ProviderName(std::string_view normalizedType) {
    if (normalizedType == "MsSql") return "SQL Server";
    if (normalizedType == "Mysql") return "MySQL";
    if (normalizedType == "Postgres") return "PostgreSQL";
    if (normalizedType == "Sqlite") return "SQLite";
    return std::string(normalizedType);
}

std::string DBClassName(std::string_view type, std::string_view role) {
    // For example ("sqlite", "DBHelper") becomes "TSqliteDBHelper", which QualifiedName turns into
    // "USqliteDBHelper.TSqliteDBHelper".
    return TRttiUtil::QualifiedName("T" + NormalizeDBType(type) + std::string(role));
}

}  // namespace lw
