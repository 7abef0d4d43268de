// The class registry: classes are created at run time by their qualified
// name, "U" + name + ".T" + name, composed from a type text and a role text.
// Registration is explicit (see ClassInit.h), never by static objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"

namespace lw {

// Root of every class that the registry can create.
class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

// Declares the class name of a registrable class: LW_CLASS(TDB2DBHelper).
#define LW_CLASS(Name)                                                  \
public:                                                                 \
    static constexpr const char* StaticClassName() { return #Name; }    \
    const char* ClassName() const override { return #Name; }

class TRttiUtil {
public:
    using Ctor = std::function<std::unique_ptr<TObject>()>;
    using OwnerCtor = std::function<std::unique_ptr<TObject>(TObject* owner)>;

    // "TDB2DBHelper" -> "UDB2DBHelper.TDB2DBHelper".
    static std::string QualifiedName(std::string_view className);

    // Makes the class findable by its qualified name; calling it again for the
    // same name replaces the constructors (so registration is idempotent).
    static void RegisterClass(const std::string& className, Ctor ctor, OwnerCtor ownerCtor = {});

    template <class T>
    static void RegisterClass() {
        RegisterClass(T::StaticClassName(), [] { return std::unique_ptr<TObject>(new T()); });
    }

    template <class T>
    static void RegisterComponent() {
        RegisterClass(T::StaticClassName(), {}, [](TObject* owner) { return std::unique_ptr<TObject>(new T(owner)); });
    }

    static bool IsRegistered(const std::string& qualifiedName);
    // The qualified names of every registered class, in name order.
    static std::vector<std::string> RegisteredNames();

    // Unknown name: logs "Can not find class type: " + name at error level on
    // "Global" and raises the same text.
    static std::unique_ptr<TObject> CreateInstance(const std::string& qualifiedName);
    static std::unique_ptr<TObject> CreateComponent(const std::string& qualifiedName, TObject* owner);

    // Typed creation: raises "Cast Error: TObject to <expected>, Real type: <actual>".
    template <class T>
    static std::unique_ptr<T> CreateInstanceAs(const std::string& qualifiedName) {
        return Cast<T>(CreateInstance(qualifiedName), "TObject");
    }

    template <class T>
    static std::unique_ptr<T> Cast(std::unique_ptr<TObject> obj, const std::string& fromName) {
        if (auto* typed = dynamic_cast<T*>(obj.get())) {
            obj.release();
            return std::unique_ptr<T>(typed);
        }
        throw Error(CastErrorText(fromName, T::StaticClassName(), obj ? obj->ClassName() : "nil"));
    }

    static std::string CastErrorText(const std::string& from, const std::string& expected, const std::string& actual);
};

// Database type texts: "SQL Server" -> "MsSql", "sqlite" -> "Sqlite", "DB2" stays.
std::string NormalizeDBType(std::string_view type);
// The conversion-name prefix table: "My" -> "Mysql", "PG" -> "Postgres", ...
std::string DBTypeFromConversionPrefix(std::string_view prefix);
// Provider name of the data-access layer for a normalised type.
std::string ProviderName(std::string_view normalizedType);
// Qualified name of the class serving a database type in a role:
// ("db2", "DBHelper") -> "UDB2DBHelper.TDB2DBHelper".
std::string DBClassName(std::string_view type, std::string_view role);

}  // namespace lw
