/*
 * Maps session kinds and source and destination types to the classes that implement them, and
 * builds sessions and their parts. Initialize fills tables keyed by role and then by type. Lookup
 * resolves a class name from these tables, and CreateByName creates that class through RTTI under
 * its "T"-prefixed name. LoadSession takes the convert type from the file, or from its extension's
 * kind, and builds the session through NewSession. NewSession applies the kind's file setting
 * before LoadFromFile reads the models.
 */
#include "engine/ConvertSessionObjectFactory.h"

#include "base/Error.h"
#include "base/Paths.h"
#include "base/RttiUtil.h"
#include "engine/ConvertSession.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/ConvertOutputer.h"

namespace lw {

namespace {
template <class T>
std::unique_ptr<T> CreateByName(const std::string& className) {
    // A class name "X" is created as the qualified name of "TX" and returned as a T.
    return TRttiUtil::CreateInstanceAs<T>(TRttiUtil::QualifiedName("T" + className));
}
}  // namespace

TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;
TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

// The order matters only as far as the register steps use each other's tables.
void TConvertSessionObjectFactory::Initialize() {
    RegisterExtensions();
    RegisterSessionFileSettings();
    RegisterForms();
    RegisterClasses();
}

void TConvertSessionObjectFactory::RegisterSourceClass(const std::string& sourceType, const std::string& role,
                                                       const std::string& className) {
    // Registering the same role and type again replaces the earlier class name.
    sourceClasses_[role][sourceType] = className;
}

void TConvertSessionObjectFactory::RegisterDestClass(const std::string& destType, const std::string& role,
                                                     const std::string& className) {
    destClasses_[role][destType] = className;
}

std::string TConvertSessionObjectFactory::Lookup(const TClassTable& table, const std::string& type,
                                                 const std::string& role, const std::string& operation,
                                                 const std::string& typeCaption) {
    // Csv and Tsv share Txt's classes. A lookup for "Csv" searches "Txt", while the error text
    // still shows "Csv".
    std::string key = (type == "Csv" || type == "Tsv") ? "Txt" : type;
    std::string tail = " Error " + typeCaption + "/ClassType: " + type + "/" + role;
    auto roleIt = table.find(role);
    // A missing role raises "TryGetValue False". A missing type, or one registered with an empty
    // class name, raises "Result Empty".
    if (roleIt == table.end())
        throw Error("TConvertSessionObjectFactory." + operation + " TryGetValue False" + tail);
    auto it = roleIt->second.find(key);
    if (it == roleIt->second.end() || it->second.empty())
        throw Error("TConvertSessionObjectFactory." + operation + " Result Empty" + tail);
    return it->second;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& sourceType, const std::string& role) const {
    return Lookup(sourceClasses_, sourceType, role, "GetSourceTypeClass", "SourceType");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& destType, const std::string& role) const {
    return Lookup(destClasses_, destType, role, "GetDestTypeClass", "DestType");
}

std::string TConvertSessionObjectFactory::KindOfExtension(const std::string& ext) const {
    auto it = extensions_.find(ext);
    // An unknown extension gives an empty kind instead of an error.
    return it == extensions_.end() ? std::string() : it->second;
}

TSessionFileSetting TConvertSessionObjectFactory::SessionFileSetting(const std::string& kind) const {
    auto it = settings_.find(kind);
    return it == settings_.end() ? TSessionFileSetting{} : it->second;
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) const {
    // Only extensions registered in extensions_ make a file a session file.
    return extensions_.count(ExtractFileExt(fileName)) != 0;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::LoadSession(const std::string& fileName) {
    // The type stored in the file wins; the extension's kind is used only when the file gives
    // none.
    auto type = TConvertTypeOptions::FromSessionFile(fileName);
    if (!type) type = TConvertTypeOptions::FromKind(KindOfExtension(ExtractFileExt(fileName)));
    auto session = NewSession(*type);
    session->LoadFromFile(fileName);
    return session;
}

std::unique_ptr<TConvertSessionExecutor> TConvertSessionObjectFactory::CreateExecutor() {
    return std::make_unique<TConvertSessionExecutor>();
}

// The session file name is not used; only the log file is set on the outputer.
std::unique_ptr<TLogConvertOutputer> TConvertSessionObjectFactory::CreateCmdOutputer(const std::string& /*sessionFile*/,
                                                                                     const std::string& logFile) {
    auto outputer = std::make_unique<TLogConvertOutputer>();
    outputer->LogFile = logFile;
    return outputer;
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const std::string& sourceType) {
    return CreateByName<TSourceOptions>(GetSourceTypeClass(sourceType, "SourceOptions"));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(const std::string& sourceType) {
    return CreateByName<TSourceSetChoiceOptions>(GetSourceTypeClass(sourceType, "SourceSetChoiceOptions"));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string& destType) {
    return CreateByName<TDestOptions>(GetDestTypeClass(destType, "DestOptions"));
}

std::string TConvertSessionObjectFactory::ItemType(const std::string& setType) {
    // The type is cut at the first "Set": "TxtSet" gives "Txt", and a type without "Set" is
    // returned whole.
    size_t pos = setType.find("Set");
    return pos == std::string::npos ? setType : setType.substr(0, pos);
}

// N To 1 and N To N both use TNItemSourceSetOptions and differ only in the set-type string passed
// to it.
std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& type) {
    std::unique_ptr<TSourceSetOptions> set;
    if (type.IsOneToOne())
        set = std::make_unique<T1ItemSourceSetOptions>();
    else if (type.IsNToOne())
        set = std::make_unique<TNItemSourceSetOptions>("SetTypeNTo1");
    else if (type.IsNToN())
        set = std::make_unique<TNItemSourceSetOptions>("SetTypeNToN");
    else
        throw Error("TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + type.Description());
    set->Setup(*this, ItemType(type.SourceType));
    return set;
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& type) {
    // Only 1 To 1 and N To 1 sessions get a destination set, always a single-item one; N To N
    // throws here.
    if (!type.IsOneToOne() && !type.IsNToOne())
        throw Error("TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: " + type.Description());
    auto set = std::make_unique<T1ItemDestSetOptions>();
    set->Setup(*this, type.DestType);
    return set;
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& type) {
    // Item maps exist for 1 To 1 and N To 1 only; any other type throws.
    if (type.IsOneToOne()) return std::make_unique<T1To1ItemMapOptions>();
    if (type.IsNToOne()) return std::make_unique<TNTo1ItemMapOptions>();
    throw Error("TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " + type.Description());
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(const TConvertTypeOptions& type) {
    auto session = std::make_unique<TConvertSession>(*this, type);
    // The file setting is chosen by the convert type; an unknown kind gets a default-constructed
    // setting.
    session->ApplyFileSetting(SessionFileSetting(type.ConvertType));
    return session;
}

bool TConvertSessionObjectFactory::IsFileSourceType(const std::string& sourceType) {
    // The list is fixed here, not taken from the registered tables, and the comparison is
    // case-sensitive.
    static const char* const kTypes[] = {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"};
    for (const char* t : kTypes)
        if (sourceType == t) return true;
    return false;
}

}  // namespace lw
