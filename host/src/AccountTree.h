#pragma once
// The account tree "DeriDerU.Class1": ShowTree lets the user pick an account of the company's
// chart of accounts in a tree grouped by parent account.

#include <memory>
#include <string_view>
#include <vector>

#include "HostContext.h"
#include "rt/automation/AutoObject.h"
#include "rt/automation/ComObj.h"
#include "rt/ui/Forms.h"

namespace rt {
class TEdit;
class TTreeNode;
class TTreeView;
} // namespace rt

namespace host {

// The ProgID the module creates the tree by.
inline constexpr std::string_view kAccountTreeProgID = "DeriDerU.Class1";

// One account of the tree (the server's ACTMA 09 rows).
struct AccountEntry {
    rt::AnsiString Code, Name, Parent;
    bool Detail = true;
};

// The tree window: a find edit over the tree; typing goes to the first account whose code
// starts with the text (else whose name contains it), Up/Down move, Enter picks, Escape
// cancels. With detailOnly, Enter on a summary account opens it instead of picking it.
class TfrmAccountTree : public rt::TForm {
    RT_CLASS(TfrmAccountTree, rt::TForm)
public:
    TfrmAccountTree(std::vector<AccountEntry> accounts, bool detailOnly, std::string_view current);
    ~TfrmAccountTree() override;

    rt::TTreeView* Tree() const { return m_tree; }
    rt::TEdit* FindEdit() const { return m_find; }
    // Selects the account with code (opening its parents); false when there is none.
    bool SelectAccount(std::string_view code);
    // The selected account, nullptr when none.
    const AccountEntry* SelectedAccount() const;
    // Picks the selected account when it may be picked (sets ModalResult mrOk).
    bool PickSelected();

private:
    void findChange(rt::TObject* sender);
    void findKeyDown(rt::TObject* sender, rt::Word& key, rt::TShiftState shift);
    void treeDblClick(rt::TObject* sender);
    void okClick(rt::TObject* sender);
    void build();
    rt::TTreeNode* nodeOf(std::size_t account) const;

    std::vector<AccountEntry> m_accounts;
    std::vector<rt::TTreeNode*> m_nodes; // per account; nullptr when not in the tree
    bool m_detailOnly;
    rt::TEdit* m_find = nullptr;
    rt::TTreeView* m_tree = nullptr;
};

// The automation object behind "DeriDerU.Class1".
class TAccountTreeService : public rt::TAutoObject<TAccountTreeService> {
public:
    explicit TAccountTreeService(std::shared_ptr<const HostContext> context);

    // ([table, companyID, companyDB, current code, [table, key, values], userID]) -> the
    // chosen account code; the current code when cancelled. The six may also come as six
    // arguments. Values beginning with "N" allow summary accounts; otherwise only detail ones.
    rt::Variant ShowTree(std::vector<rt::Variant>& args);

private:
    std::shared_ptr<const HostContext> m_context;
};

// Registers "DeriDerU.Class1" for the session of context while the answer lives (the latest
// registration wins); an object created after the session is gone raises.
std::unique_ptr<rt::TProgIDRegistrar>
RegisterAccountTree(const std::shared_ptr<const HostContext>& context);

// The accounts of the company database as the server's tree query lists them.
std::vector<AccountEntry> ReadAccounts(const HostContext& context, std::string_view companyDB);

} // namespace host
