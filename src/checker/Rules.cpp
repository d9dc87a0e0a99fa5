/*
 * Joins the rule tables of the checker families into one list of names and table pointers.
 * FindRule builds its lookup from that list and RulesText prints it, so a family left out of the
 * list is unknown to both.
 */
#include "checker/Rules.h"

#include <unordered_map>

namespace vm::check {

const std::vector<RuleFamily>& RuleFamilies()
{
    static const std::vector<RuleFamily> families = {
        {"descriptor", &kDescriptorRules},  {"definitions", &kDefinitionRules}, {"province bitmap", &kProvinceMapRules},
        {"bitmaps and DDS", &kBitmapRules}, {"states", &kStateRules},           {"regions", &kRegionRules},
        {"buildings", &kBuildingRules},     {"logistics", &kLogisticsRules},    {"countries", &kCountryRules},
        {"economy", &kEconomyRules},
    };
    return families;
}

const Rule* FindRule(const std::string& id)
{
    // Built on the first call, so the rule tables must be initialised by then. If two rules share
    // an id, emplace keeps the first.
    static const std::unordered_map<std::string, const Rule*> byId = [] {
        std::unordered_map<std::string, const Rule*> map;
        for (const RuleFamily& family : RuleFamilies())
            for (const Rule& rule : *family.rules)
                map.emplace(rule.id, &rule);
        return map;
    }();
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

std::string RulesText()
{
    std::string text;
    for (const RuleFamily& family : RuleFamilies()) {
        text += std::string(text.empty() ? "" : "\n") + family.name + ":\n";
        for (const Rule& rule : *family.rules) {
            std::string level = rule.level == Level::Error ? "ERROR" : "WARN";
            if (rule.varies)
                level += "*";
            std::string id = rule.id;
            // Pads short ids to 28 columns and never cuts longer ones. The level gets 7, which
            // leaves one space after "ERROR*".
            id.resize(std::max<std::size_t>(id.size(), 28), ' ');
            level.resize(7, ' ');
            text += "  " + id + " " + level + rule.summary + "\n";
        }
    }
    text += "\n* reported as WARN in the cases the description names\n";
    return text;
}

} // namespace vm::check
