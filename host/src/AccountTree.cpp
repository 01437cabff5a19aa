// The account tree.

#include "AccountTree.h"

#include <algorithm>
#include <map>

#include "DataText.h"
#include "HostLanguage.h"
#include "WindowParts.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/StdCtrls.h"

namespace host {

using rt::Variant;

namespace {

// Columns of the server's tree query: code, name, parent, detail flag, level.
constexpr std::string_view kTreeService = "ACTMA";
constexpr std::string_view kTreeKey = "09";

} // namespace

std::vector<AccountEntry> ReadAccounts(const HostContext& context, std::string_view companyDB) {
    // QueryData is given this vector, and the rows are read back from its fifth slot after the
    // call. The two trailing slots start empty.
    std::vector<Variant> args{Variant(kTreeService), Variant(kTreeKey), Variant(companyDB),
                              Variant(), Variant()};
    std::vector<AccountEntry> accounts;
    // A false answer from the server gives an empty list rather than an exception, and the window
    // then shows an empty tree.
    if (!ForwardToServices(context, "QueryData", args).AsBoolean())
        return accounts;
    for (const Variant& row : rt::VarArrayItems(args[4])) {
        const std::vector<Variant> values = rt::VarArrayItems(row);
        // Only the first four columns are read. A shorter row raises, and every account read so
        // far is discarded.
        if (values.size() < 4)
            throw rt::Exception("The server's account tree rows lack columns");
        // Code and parent are trimmed so that build can match them against each other. An account
        // counts as detail unless its trimmed, uppercased flag is exactly "N": " n" gives false,
        // and an empty flag gives true.
        accounts.push_back({rt::Trim(rt::VarToStr(values[0])),
                            DataTextToUI(rt::VarToStr(values[1])),
                            rt::Trim(rt::VarToStr(values[2])),
                            rt::UpperCase(rt::Trim(rt::VarToStr(values[3]))) != "N"});
    }
    return accounts;
}

RT_REGISTER_CLASS(TfrmAccountTree)

TfrmAccountTree::TfrmAccountTree(std::vector<AccountEntry> accounts, bool detailOnly,
                                 std::string_view current)
    : rt::TForm(nullptr), m_accounts(std::move(accounts)), m_detailOnly(detailOnly) {
    SetName("frmAccountTree");
    SetCaption("Accounts");
    SetPosition(rt::poScreenCenter);
    SetClientWidth(420);
    SetClientHeight(460);
    m_find = AddEdit(*this, "edtFind", 8, 8, 404);
    m_tree = std::make_unique<rt::TTreeView>(this).release();
    m_tree->SetName("tvAccounts");
    m_tree->SetParent(this);
    m_tree->SetBounds(8, 38, 404, 378);
    m_tree->SetReadOnly(true);
    m_tree->SetHideSelection(false);
    m_tree->OnDblClick = rt::TNotifyEvent::bind<&TfrmAccountTree::treeDblClick>(this);
    // mrNone keeps the OK button from closing the form by itself; okClick decides through
    // PickSelected.
    AddOkCancel(*this, rt::mrNone)->OnClick =
        rt::TNotifyEvent::bind<&TfrmAccountTree::okClick>(this);
    // build must run before SelectAccount, which finds nodes through m_nodes.
    build();
    // When current is not in the tree, the first root is selected, so Up and Down start from a
    // node.
    if (!SelectAccount(current) && m_tree->Items()->GetFirstNode() != nullptr)
        m_tree->SetSelected(m_tree->Items()->GetFirstNode());
    m_find->OnChange = rt::TNotifyEvent::bind<&TfrmAccountTree::findChange>(this);
    m_find->OnKeyDown = rt::TKeyEvent::bind<&TfrmAccountTree::findKeyDown>(this);
    TranslateHostWindow(*this, "TfrmAccountTree");
    SetActiveControl(m_find);
}

TfrmAccountTree::~TfrmAccountTree() = default;

void TfrmAccountTree::build() {
    // Children by parent code, in the order the server listed them (code order).
    std::map<rt::AnsiString, std::size_t> byCode;
    // emplace keeps the first account of a duplicated code, so byCode only answers whether a
    // parent code exists.
    for (std::size_t i = 0; i < m_accounts.size(); ++i)
        byCode.emplace(m_accounts[i].Code, i);
    std::map<rt::AnsiString, std::vector<std::size_t>> children;
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < m_accounts.size(); ++i) {
        const AccountEntry& a = m_accounts[i];
        // For example, an account whose parent is "1", with no account "1" in the list, goes to
        // the top level.
        if (a.Parent.empty() || a.Parent == a.Code || !byCode.contains(a.Parent))
            roots.push_back(i);
        else
            children[a.Parent].push_back(i);
    }
    // m_nodes is indexed like m_accounts, and entries left null mark accounts never placed.
    m_nodes.assign(m_accounts.size(), nullptr);
    rt::TTreeNodes* items = m_tree->Items();
    items->BeginUpdate();
    // Depth first from the roots; an account is placed once, so a loop of parents in the data
    // leaves those accounts out instead of recursing without end.
    std::vector<std::pair<std::size_t, rt::TTreeNode*>> pending;
    // Roots are pushed in reverse so they pop, and are added, in list order. With roots 0 and 3,
    // the stack holds 3 then 0, and 0 comes off first. Children are pushed the same way.
    for (auto r = roots.rbegin(); r != roots.rend(); ++r)
        pending.emplace_back(*r, nullptr);
    while (!pending.empty()) {
        const auto [index, parent] = pending.back();
        pending.pop_back();
        // Two accounts sharing a code both list the same children. Their subtree is finished
        // before the other account pops, so the first to pop keeps them.
        if (m_nodes[index] != nullptr)
            continue;
        AccountEntry& a = m_accounts[index];
        // The node's data points into m_accounts, which must not reallocate while the tree exists;
        // SelectedAccount reads this pointer back.
        rt::TTreeNode* node = items->AddChildObject(parent, a.Code + " " + a.Name, &a);
        m_nodes[index] = node;
        const auto found = children.find(a.Code);
        if (found == children.end())
            continue;
        for (auto c = found->second.rbegin(); c != found->second.rend(); ++c)
            pending.emplace_back(*c, node);
    }
    items->EndUpdate();
}

rt::TTreeNode* TfrmAccountTree::nodeOf(std::size_t account) const {
    // An index out of range gives nullptr, the same as an account that was never placed.
    return account < m_nodes.size() ? m_nodes[account] : nullptr;
}

bool TfrmAccountTree::SelectAccount(std::string_view code) {
    const rt::AnsiString wanted = rt::Trim(code);
    for (std::size_t i = 0; i < m_accounts.size(); ++i) {
        rt::TTreeNode* node = nodeOf(i);
        // The trimmed code is compared without regard to case, and the first placed account in
        // list order wins.
        if (node == nullptr || !rt::SameText(m_accounts[i].Code, wanted))
            continue;
        // Every ancestor is expanded so the selected node is shown.
        for (rt::TTreeNode* p = node->Parent(); p != nullptr; p = p->Parent())
            p->SetExpanded(true);
        m_tree->SetSelected(node);
        return true;
    }
    return false;
}

const AccountEntry* TfrmAccountTree::SelectedAccount() const {
    rt::TTreeNode* node = m_tree->Selected();
    return node == nullptr ? nullptr : static_cast<const AccountEntry*>(node->Data());
}

bool TfrmAccountTree::PickSelected() {
    const AccountEntry* account = SelectedAccount();
    if (account == nullptr)
        return false;
    // The form stays open, because ModalResult is left unset.
    if (m_detailOnly && !account->Detail) {
        // A summary account cannot be posted to: open it so a detail account can be chosen.
        m_tree->Selected()->SetExpanded(true);
        return false;
    }
    // mrOk ends ShowModal, and ShowTree then reads SelectedAccount from the still-living window.
    SetModalResult(rt::mrOk);
    return true;
}

void TfrmAccountTree::findChange(rt::TObject*) {
    const rt::AnsiString text = rt::Trim(m_find->Text());
    // A blank find text leaves the selection where it is.
    if (text.empty())
        return;
    const rt::AnsiString upper = rt::UpperCase(text);
    // A code prefix, matched without regard to case, is tried over all accounts before any name:
    // text "10" picks code "100" over a name containing "10". The name search is case sensitive.
    // An account left out of the tree makes SelectAccount fail, and the search moves on.
    for (const AccountEntry& a : m_accounts)
        if (rt::UpperCase(a.Code).starts_with(upper) && SelectAccount(a.Code))
            return;
    for (const AccountEntry& a : m_accounts)
        if (a.Name.find(text) != rt::AnsiString::npos && SelectAccount(a.Code))
            return;
}

void TfrmAccountTree::findKeyDown(rt::TObject*, rt::Word& key, rt::TShiftState shift) {
    // The text stays in the edit while Up and Down walk the tree.
    if (key == rt::VK_UP || key == rt::VK_DOWN) {
        // The tree handles the key, and zeroing it keeps the edit from acting on it.
        m_tree->DoKeyDown(key, shift);
        key = 0;
    }
}

void TfrmAccountTree::treeDblClick(rt::TObject*) {
    PickSelected();
}

void TfrmAccountTree::okClick(rt::TObject*) {
    PickSelected();
}

TAccountTreeService::TAccountTreeService(std::shared_ptr<const HostContext> context)
    : m_context(std::move(context)) {
    rawMethod("ShowTree", &TAccountTreeService::ShowTree);
}

Variant TAccountTreeService::ShowTree(std::vector<Variant>& args) {
    // A single array argument is unpacked; otherwise the arguments themselves are the parts.
    std::vector<Variant> parts =
        args.size() == 1 && rt::VarIsArray(args[0]) ? rt::VarArrayItems(args[0]) : args;
    if (parts.size() < 4)
        throw rt::Exception("ShowTree needs [table, company, company database, code, "
                            "[table, key, values], user]");
    rt::AnsiString companyDB = rt::Trim(rt::VarToStr(parts[2]));
    // A blank company database falls back to the session's.
    if (companyDB.empty())
        companyDB = m_context->CompanyDB;
    const Variant current = parts[3];
    // Without a fifth part, or with fewer than three items in it, only detail accounts may be
    // picked.
    bool detailOnly = true;
    if (parts.size() > 4) {
        const std::vector<Variant> check = rt::VarArrayItems(parts[4]);
        if (check.size() > 2) {
            const std::vector<Variant> values = rt::VarArrayItems(check[2]);
            const rt::AnsiString first =
                values.empty() ? rt::VarToStr(check[2]) : rt::VarToStr(values.front());
            detailOnly = !rt::SameText(rt::Trim(first), "N");
        }
    }
    // The window is local, so the chosen code is copied out as a Variant before the window is
    // destroyed.
    TfrmAccountTree window(ReadAccounts(*m_context, companyDB), detailOnly, rt::VarToStr(current));
    // The caller writes whatever comes back into its field: cancelling must leave it as it was.
    if (window.ShowModal() != rt::mrOk || window.SelectedAccount() == nullptr)
        return Variant(rt::VarToStr(current));
    return Variant(window.SelectedAccount()->Code);
}

std::unique_ptr<rt::TProgIDRegistrar>
RegisterAccountTree(const std::shared_ptr<const HostContext>& context) {
    // A weak pointer keeps the registrar from holding the session alive. Each created service gets
    // a shared pointer and holds the session for its own lifetime.
    std::weak_ptr<const HostContext> session = context;
    return std::make_unique<rt::TProgIDRegistrar>(kAccountTreeProgID, [session] {
        const std::shared_ptr<const HostContext> alive = session.lock();
        if (!alive)
            throw rt::Exception("The account tree's session has ended");
        return rt::DispatchRef(std::make_shared<TAccountTreeService>(alive));
    });
}

} // namespace host
