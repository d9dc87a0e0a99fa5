#pragma once
// The checker's rules: one entry per rule id. Ids are a public interface
// (scripts and CI read them from --check --json): keep them, add new ones.
//
// How a level is chosen: ERROR only for what crashes the game or stops the map
// from loading, backed by two independent sources or a played mod's evidence;
// everything else is a WARN that says what the game does instead. Where a mod
// that players run contradicts a single source, the played mod wins. A family
// is run on the played mods (shared/data/played-mods.tar.xz) before it lands:
// a rule that fires on one is wrong until shown otherwise.
#include "checker/Checker.h"

#include <string>
#include <vector>

namespace vm::check {

struct Rule {
    const char* id;
    Level level;          // the level it is reported at; the most serious one when it varies
    bool varies;          // reported at a lower level in some cases (the description says when)
    const char* summary;  // one line: what the rule looks for
    const char* reaction; // what the game does
    const char* source;   // where that is known from
    const char* advice;   // what to do about it
};

// The rules of one family, kept in the family's own file beside its checks.
struct RuleFamily {
    const char* name;
    const std::vector<Rule>* rules;
};

const std::vector<RuleFamily>& RuleFamilies();
// The rule with this id, or null.
const Rule* FindRule(const std::string& id);

// The families' tables, each defined in its family's file.
extern const std::vector<Rule> kDescriptorRules;
extern const std::vector<Rule> kDefinitionRules;
extern const std::vector<Rule> kProvinceMapRules;
extern const std::vector<Rule> kBitmapRules;
extern const std::vector<Rule> kStateRules;
extern const std::vector<Rule> kRegionRules;
extern const std::vector<Rule> kBuildingRules;
extern const std::vector<Rule> kLogisticsRules;
extern const std::vector<Rule> kCountryRules;
extern const std::vector<Rule> kEconomyRules;

} // namespace vm::check
