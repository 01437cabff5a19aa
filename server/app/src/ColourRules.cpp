/*
 * Reads the administrator's colour document with pugixml into enabled components and their
 * conditions, writes each condition's attributes as one text, and builds the colour provider's
 * columns. loadColourColumns fetches the program's document from ADMNH, parses it, then parses and
 * checks each condition with the SQL front end under a policy that allows only the program's main
 * table. Any fault is logged and the item skipped, so a column list is always returned.
 */
#include "ColourRules.h"

#include <pugixml.hpp>
#include <stdexcept>

#include "SqlBuild.h"
#include "kormel/app/ErrorLog.h"
#include "kormel/sql/Checker.h"
#include "kormel/sql/Parser.h"

namespace kormel::app {

namespace b = sqlbuild;

namespace {

// At most ten digits and no sign, so "255" is kept while "-1" or "#FF" becomes empty in
// colourAttributeText.
bool isDecimal(std::string_view text) {
    if (text.empty() || text.size() > 10)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A component name becomes a column alias of the provider's select: letters, digits and "_".
bool isPlainName(std::string_view name) {
    // A leading digit is refused, so "1abc" is left out while "abc1" is kept.
    if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

bool isYes(const pugi::xml_attribute& a) {
    const std::string_view v = a.value();
    // An absent attribute reads as "" and so counts as no.
    return v == "Y" || v == "y";
}

} // namespace

std::vector<ColourDocComponent> parseColourDocument(std::string_view utf8) {
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_buffer(
        utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed)
        throw std::runtime_error(std::string("not XML: ") + parsed.description() + " at byte " +
                                 std::to_string(parsed.offset));
    for (pugi::xml_node node = xml.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype)
            throw std::runtime_error("a DOCTYPE is not allowed");
    const pugi::xml_node root = xml.document_element();
    if (std::string_view(root.name()) != "colormanager")
        throw std::runtime_error("the root element is not colormanager");
    std::vector<ColourDocComponent> components;
    // Every head element under the root is walked, not only the first.
    for (pugi::xml_node area = root.child("head"); area; area = area.next_sibling("head"))
        for (pugi::xml_node c = area.child("component"); c; c = c.next_sibling("component")) {
            // Only an exact "Y" enables a component; unlike bold and italic, "y" does not.
            if (std::string_view(c.attribute("enable").value()) != "Y")
                continue;
            ColourDocComponent component;
            component.name = c.attribute("name").value();
            for (pugi::xml_node k = c.child("condition"); k; k = k.next_sibling("condition"))
                component.conditions.push_back(
                    {k.attribute("value").value(), k.attribute("colorx").value(),
                     k.attribute("bkcolor").value(), k.attribute("msg").value(),
                     isYes(k.attribute("bold")), isYes(k.attribute("italic"))});
            components.push_back(std::move(component));
        }
    return components;
}

std::string colourAttributeText(const ColourDocCondition& condition) {
    std::string msg = condition.msg;
    for (char& c : msg)
        if (c == ';')
            c = ',';
    auto colour = [](const std::string& v) { return isDecimal(v) ? v : std::string(); };
    return "bkcolor=" + colour(condition.bkcolor) + ";colorx=" + colour(condition.colorx) +
           ";bold=" + (condition.bold ? "Y" : "N") + ";italic=" + (condition.italic ? "Y" : "N") +
           ";msg=" + msg + ";";
}

std::vector<ColourColumn> loadColourColumns(const SessionEnv& env) {
    std::vector<ColourColumn> columns;
    // The main grid column comes first and is in the result on every return path.
    columns.push_back({std::string(MainGridColumn), {}});
    const LoginInfo& login = env.login;
    const std::string place = "pvdColor " + login.programId + ": ";
    std::string document;
    try {
        const store::ResultSet r = b::queryText(
            *env.db, "SELECT NH003 FROM ADMNH WHERE NH001 = " + b::quoted(login.programId),
            env.companyPolicy(), env.target);
        if (r.rows.empty())
            return columns;
        // An NH003 that is not text, such as NULL, leaves the document empty, so only the main
        // column is answered.
        if (const auto* text = std::get_if<std::string>(&r.rows[0][0]))
            document = *text;
    } catch (const std::exception& e) {
        logError(place + "the colour document cannot be read: " + e.what());
        return columns;
    }
    if (document.empty())
        return columns;
    std::vector<ColourDocComponent> components;
    try {
        components = parseColourDocument(document);
    } catch (const std::exception& e) {
        logError(place + "the colour document is " + e.what());
        return columns;
    }
    // A condition reads the program's own table and nothing else.
    sql::Policy policy;
    policy.companyDatabase = login.companyDb;
    policy.companyTables = {login.mainTable};
    const std::vector<std::string> scope = {login.mainTable};
    for (const ColourDocComponent& component : components) {
        if (!isPlainName(component.name)) {
            logError(place + "component \"" + component.name + "\" is no plain name; left out");
            continue;
        }
        ColourColumn* column = nullptr;
        // Names are compared in ASCII upper case, so a component "GDHEAD" adds its rules to the
        // main grid column instead of making a second one.
        for (ColourColumn& c : columns)
            if (sql::upperAscii(c.name) == sql::upperAscii(component.name))
                column = &c;
        if (!column) {
            columns.push_back({component.name, {}});
            // The pointer stays valid through the rules loop below because columns does not grow
            // until the next component.
            column = &columns.back();
        }
        for (const ColourDocCondition& condition : component.conditions) {
            sql::ConditionResult parsed = sql::parseCondition(condition.value, policy.limits);
            sql::Refusal refusal = parsed.refusal;
            // The check runs only when parsing was not refused.
            if (!refusal.refused())
                refusal = sql::checkCondition(parsed.condition.get(), scope, policy);
            // A condition that parses to nothing without a refusal, such as an empty value, is
            // logged as empty.
            if (refusal.refused() || !parsed.condition) {
                logError(place + "condition \"" + condition.value + "\" of " + component.name +
                         " refused: " +
                         (refusal.refused() ? refusal.reason : std::string("it is empty")));
                continue;
            }
            column->rules.push_back(
                {condition.value, std::move(parsed.condition), colourAttributeText(condition)});
        }
    }
    return columns;
}

} // namespace kormel::app
