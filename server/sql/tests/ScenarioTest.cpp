// Runs the scenario files in cases/: each client text with the rendering expected for SQLite
// and PostgreSQL, or the refusal expected. The format is described at the top of every file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kormel/sql/Checker.h"
#include "kormel/sql/FrontEnd.h"
#include "kormel/sql/Parser.h"

namespace {

using namespace kormel::sql;

// One case in a file: the line of its mode keyword, its text, the expected lines, and copies of
// the policy and visible tables in force when it began.
struct Scenario {
    int line = 0;
    std::string mode; // statement, condition or order
    std::string text;
    std::vector<std::string>
        expected; // "sqlite: ...", "postgres: ...", "params: ...", "refused ..."
    Policy policy;
    std::vector<std::string> visible;
};

std::vector<std::string> words(const std::string& rest) {
    std::istringstream in(rest);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Any other name, unknown ones included, counts as Select.
StatementKind kindNamed(const std::string& name) {
    if (name == "insert")
        return StatementKind::Insert;
    if (name == "update")
        return StatementKind::Update;
    if (name == "delete")
        return StatementKind::Delete;
    return StatementKind::Select;
}

// Applies one session directive to the policy in force; false when the line is none.
bool directive(const std::string& line, Policy& policy, std::vector<std::string>& visible) {
    // The directive word is everything before the first blank; the rest is split on whitespace.
    // For example, "writes update:AJSMB" gives the word "writes" and one argument.
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::vector<std::string> args =
        blank == std::string::npos ? std::vector<std::string>{} : words(line.substr(blank + 1));
    if (word == "company")
        policy.companyDatabase = args.empty() ? "" : args.front();
    else if (word == "company-tables")
        policy.companyTables = args;
    else if (word == "system-tables")
        policy.systemTables = args;
    else if (word == "visible")
        visible = args;
    else if (word == "text-columns" || word == "number-columns") {
        // Column types add up across directives until "clear-column-types" empties them.
        for (const std::string& a : args)
            policy.columnTypes[a] = word == "text-columns" ? ValueType::Text : ValueType::Number;
    } else if (word == "clear-column-types")
        policy.columnTypes.clear();
    else if (word == "writes") {
        // Each "writes" line replaces the previous list. Each argument is "kind:table". With no
        // colon, find gives npos and npos + 1 wraps to 0, so both halves become the whole
        // argument.
        policy.writes.clear();
        for (const std::string& a : args) {
            const std::size_t colon = a.find(':');
            policy.writes.push_back({kindNamed(a.substr(0, colon)), a.substr(colon + 1)});
        }
    } else if (word == "max-joins")
        policy.limits.maxJoins = std::stoul(args.at(0));
    else if (word == "max-in-list")
        policy.limits.maxInList = std::stoul(args.at(0));
    else if (word == "max-depth")
        policy.limits.maxDepth = static_cast<std::uint32_t>(std::stoul(args.at(0)));
    else
        return false;
    return true;
}

// A line-driven reader. Outside a case, a line is blank, a '#' comment, a mode keyword or a
// directive. Inside, text lines run until "----", then expected lines run until a blank line.
// Directives change the running policy, so they affect only the cases after them.
std::vector<Scenario> readScenarios(const std::filesystem::path& path) {
    // Binary mode keeps '\r' and the UTF-8 bytes as they are; the '\r' of CRLF lines is dropped by
    // hand below.
    std::ifstream in(path, std::ios::binary);
    std::vector<Scenario> out;
    Policy policy;
    std::vector<std::string> visible;
    std::string line;
    int number = 0;
    // `current` points into `out`. It stays valid because each push_back is followed at once by
    // resetting `current` to the new element.
    Scenario* current = nullptr;
    bool inResults = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (current) {
            // A blank line closes a case only after its results. A blank line in the text becomes
            // part of the text.
            if (line.empty() && inResults) {
                current = nullptr;
                continue;
            }
            if (line == "----") {
                inResults = true;
            } else if (inResults) {
                current->expected.push_back(line);
            } else {
                current->text += current->text.empty() && current->line + 1 == number ? "" : "\n";
                current->text += line;
            }
            continue;
        }
        if (line.empty() || line.front() == '#')
            continue;
        if (line == "statement" || line == "condition" || line == "order") {
            out.push_back(Scenario{number, line, {}, {}, policy, visible});
            current = &out.back();
            inResults = false;
            continue;
        }
        // An unknown line is reported with its file and line, and reading carries on.
        if (!directive(line, policy, visible))
            ADD_FAILURE() << path.filename() << ":" << number << ": unknown line '" << line << "'";
    }
    return out;
}

// Writes parameters as quoted literals separated by commas, doubling inner quotes: 'a', 'b''c'.
std::string quoteParams(const std::vector<Parameter>& params) {
    std::string out;
    for (const Parameter& p : params) {
        if (!out.empty())
            out += ", ";
        out += "'";
        for (char c : p.value) {
            if (c == '\'')
                out += "'";
            out += c;
        }
        out += "'";
    }
    return out;
}

// Every mode other than condition and order is handled as a full statement.
Translation translate(const Scenario& s, Dialect dialect) {
    const RenderTarget target{dialect, "c_demo", "sys"};
    if (s.mode == "condition")
        return translateCondition(s.text, s.visible, s.policy, target);
    if (s.mode == "order")
        return translateOrderBy(s.text, s.visible, s.policy, target);
    return translateStatement(s.text, s.policy, target);
}

// As translate(), but checks and renders a deep copy of the parsed tree, made before the
// parsed original is dropped: the copy has to stand on its own.
Translation translateCopy(const Scenario& s, Dialect dialect) {
    const RenderTarget target{dialect, "c_demo", "sys"};
    Translation result;
    if (s.mode == "condition") {
        // The same steps translate() takes, but done by hand, so the copy can be made between
        // parsing and checking.
        ConditionResult parsed = parseCondition(s.text, s.policy.limits);
        result.refusal = parsed.refusal;
        const ExprPtr copy = parsed.condition ? parsed.condition->copy() : nullptr;
        // The original is dropped before checking, so any pointer the copy shares with it would
        // fail here.
        parsed.condition.reset();
        if (!result.refusal.refused())
            result.refusal = checkCondition(copy.get(), s.visible, s.policy);
        if (!result.refusal.refused() && copy)
            result.rendered = renderCondition(*copy, s.policy, target);
    } else if (s.mode == "order") {
        OrderResult parsed = parseOrderBy(s.text, s.policy.limits);
        result.refusal = parsed.refusal;
        std::vector<OrderItem> copy;
        for (const OrderItem& item : parsed.items)
            copy.push_back(item.copy());
        parsed.items.clear();
        if (!result.refusal.refused())
            result.refusal = checkOrderBy(copy, s.visible, s.policy);
        if (!result.refusal.refused())
            result.rendered = renderOrderBy(copy, s.policy, target);
    } else {
        StatementResult parsed = parseStatement(s.text, s.policy.limits);
        result.refusal = parsed.refusal;
        const Statement copy = copyOf(parsed.statement);
        // The parsed statement is replaced by an empty Select, which drops the original tree the
        // same way.
        parsed.statement = Select{};
        if (!result.refusal.refused())
            result.refusal = checkStatement(copy, s.policy);
        if (!result.refusal.refused())
            result.rendered = renderStatement(copy, s.policy, target);
    }
    return result;
}

// What the front end actually did with the text, in the expected-lines form.
std::vector<std::string> outcome(const Scenario& s,
                                 Translation (*translated)(const Scenario&, Dialect) = &translate) {
    // SQLite is translated first. On a refusal, the outcome is one line, "refused line:column:
    // reason", and PostgreSQL is not tried.
    const Translation lite = translated(s, Dialect::Sqlite);
    if (lite.refusal.refused()) {
        return {"refused " + std::to_string(lite.refusal.pos.line) + ":" +
                std::to_string(lite.refusal.pos.column) + ": " + lite.refusal.reason};
    }
    const Translation pg = translated(s, Dialect::Postgres);
    const auto line = [](const char* label, const std::string& sql) {
        // An empty rendering leaves the label alone, such as "sqlite:".
        return std::string(label) + (sql.empty() ? "" : " " + sql);
    };
    std::vector<std::string> out{line("sqlite:", lite.rendered.sql),
                                 line("postgres:", pg.rendered.sql)};
    EXPECT_FALSE(pg.refusal.refused()) << "refusal must not depend on the backend";
    // Both backends must produce the same parameter values; only the SQL text may differ.
    EXPECT_EQ(quoteParams(lite.rendered.parameters), quoteParams(pg.rendered.parameters));
    // The params line appears only when there are parameters.
    if (!lite.rendered.parameters.empty())
        out.push_back("params: " + quoteParams(lite.rendered.parameters));
    return out;
}

class ScenarioFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioFile, EveryCaseRendersOrIsRefusedAsWritten) {
    // Files are found under the cases directory named by KORMEL_SQL_CASES_DIR.
    const std::filesystem::path path = std::filesystem::path(KORMEL_SQL_CASES_DIR) / GetParam();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    const std::vector<Scenario> scenarios = readScenarios(path);
    // A file that yields no cases would otherwise pass without testing anything.
    ASSERT_FALSE(scenarios.empty());
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(GetParam() + ":" + std::to_string(s.line) + " [" + s.mode + "] " + s.text);
        EXPECT_EQ(outcome(s), s.expected);
    }
}

TEST_P(ScenarioFile, DeepCopiesAreCheckedAndRenderedAsTheOriginals) {
    const std::filesystem::path path = std::filesystem::path(KORMEL_SQL_CASES_DIR) / GetParam();
    for (const Scenario& s : readScenarios(path)) {
        SCOPED_TRACE(GetParam() + ":" + std::to_string(s.line) + " [" + s.mode + "] " + s.text);
        // The copied trees must give the very same expected lines as the originals.
        EXPECT_EQ(outcome(s, &translateCopy), s.expected);
    }
}

// Only ".txt" files count. Sorting keeps the order of the instantiated tests stable whatever order
// the directory lists them in.
std::vector<std::string> caseFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(KORMEL_SQL_CASES_DIR))
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScenarioFile, ::testing::ValuesIn(caseFiles()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and '_'. The name is cut
                             // at the first dot and every other character becomes '_', so
                             // "in-list.txt" becomes "in_list".
                             std::string name = info.param.substr(0, info.param.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
