// Creates what a session kind needs by composed names: the option classes
// of each source and destination type (registered per type and role), the
// set options and item map of the kind, sessions, executors and outputers.
// Subclasses fill the tables in four hooks run by Initialize(), in this
// order: extensions, session file settings, forms, classes.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/ConvertTypeOptions.h"
#include "engine/SessionFileSetting.h"

namespace lw {

class TConvertSession;
class TConvertSessionExecutor;
class TLogConvertOutputer;
class TSourceOptions;
class TSourceSetChoiceOptions;
class TSourceSetOptions;
class TDestOptions;
class TDestSetOptions;
class TItemMapOptions;

class TConvertSessionObjectFactory {
public:
    TConvertSessionObjectFactory();
    virtual ~TConvertSessionObjectFactory();
    TConvertSessionObjectFactory(const TConvertSessionObjectFactory&) = delete;
    TConvertSessionObjectFactory& operator=(const TConvertSessionObjectFactory&) = delete;

    void RegisterSourceClass(const std::string& sourceType, const std::string& role, const std::string& className);
    void RegisterDestClass(const std::string& destType, const std::string& role, const std::string& className);
    // The class name registered for the type and role ("Csv" and "Tsv" are
    // looked up as "Txt"). Raises "TConvertSessionObjectFactory.GetSourceTypeClass
    // TryGetValue False Error SourceType/ClassType: " + type + "/" + role when
    // the role has no table, and the same with "Result Empty Error" when the
    // type has no class.
    std::string GetSourceTypeClass(const std::string& sourceType, const std::string& role) const;
    std::string GetDestTypeClass(const std::string& destType, const std::string& role) const;

    void RegisterExtension(const std::string& ext, const std::string& kind) { extensions_[ext] = kind; }
    // The kind of a file extension (with the dot, compared exactly); empty when unknown.
    std::string KindOfExtension(const std::string& ext) const;
    void RegisterSessionFileSetting(const std::string& kind, const TSessionFileSetting& setting) {
        settings_[kind] = setting;
    }
    // The kind's setting; an empty setting for an unregistered kind.
    TSessionFileSetting SessionFileSetting(const std::string& kind) const;

    // The file's extension, compared exactly, is a registered one.
    virtual bool IsSessionFile(const std::string& fileName) const;
    // The kind from the file's main section, else from its extension; a new
    // session of that kind loaded from the file.
    virtual std::unique_ptr<TConvertSession> LoadSession(const std::string& fileName);
    virtual std::unique_ptr<TConvertSessionExecutor> CreateExecutor();
    // A log outputer writing to the log file.
    virtual std::unique_ptr<TLogConvertOutputer> CreateCmdOutputer(const std::string& sessionFile, const std::string& logFile);

    // Created by the registry from the class registered for type and role.
    std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& sourceType);
    std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& sourceType);
    std::unique_ptr<TDestOptions> NewDestOptions(const std::string& destType);
    // By session kind; any other combination raises
    // "TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " + description.
    std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& type);
    std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& type);
    std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& type);
    // A new session of the kind with the kind's session file setting.
    std::unique_ptr<TConvertSession> NewSession(const TConvertTypeOptions& type);

    // "Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json" and "Rdf".
    static bool IsFileSourceType(const std::string& sourceType);
    // The source type with its "Set" suffix removed: "RdfSet" -> "Rdf".
    static std::string ItemType(const std::string& setType);

protected:
    // Runs the four registration hooks; the product factory calls it from
    // its constructor.
    void Initialize();
    virtual void RegisterExtensions() {}
    virtual void RegisterSessionFileSettings() {}
    virtual void RegisterForms() {}
    virtual void RegisterClasses() {}

private:
    using TClassTable = std::map<std::string, std::map<std::string, std::string>>;  // role -> type -> class
    static std::string Lookup(const TClassTable& table, const std::string& type, const std::string& role,
                              const std::string& operation, const std::string& typeCaption);

    TClassTable sourceClasses_;
    TClassTable destClasses_;
    std::map<std::string, std::string> extensions_;
    std::map<std::string, TSessionFileSetting> settings_;
};

}  // namespace lw
