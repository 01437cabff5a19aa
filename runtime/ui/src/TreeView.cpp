// TTreeView, its nodes and their keyboard navigation.

#include <algorithm>

#include "rt/SysUtils.h"
#include "rt/ui/ComCtrls.h"

namespace rt {

// Keeps a tree of nodes owned by a TTreeNodes collection and shown by a TTreeView, and maps arrow
// and paging keys onto selection, expanding and collapsing. Each node owns its children, and the
// collection's root list stands in as the child list of a null parent through siblingsOf. Every
// edit calls changed, which tells the view NodesChanged unless a BeginUpdate/EndUpdate pair is
// open, in which case EndUpdate sends one notice at the end. The selection lives in the view, and
// selecting, expanding, collapsing and deleting pass through view events that can veto the step
// beforehand or report it afterwards.
RT_REGISTER_CLASS(TTreeNodes)

RT_REGISTER_CLASS(TTreeView, [](ClassBuilder<TTreeView>& b) {
    b.boolean("ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly);
    b.boolean("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines).SetDefault(1);
    b.boolean("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot).SetDefault(1);
    b.boolean("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection)
        .SetDefault(1);
    b.object("Images", &TTreeView::Images, &TTreeView::SetImages);
    b.event("OnChange", &TTreeView::OnChange);
    b.event("OnChanging", &TTreeView::OnChanging);
    b.event("OnExpanding", &TTreeView::OnExpanding);
    b.event("OnExpanded", &TTreeView::OnExpanded);
    b.event("OnCollapsing", &TTreeView::OnCollapsing);
    b.event("OnCollapsed", &TTreeView::OnCollapsed);
    b.event("OnDeletion", &TTreeView::OnDeletion);
})

// ---- TTreeNode ---------------------------------------------------------------------------------

void TTreeNode::SetText(std::string_view v) {
    m_text = AnsiString(v);
    m_owner->changed();
}

void TTreeNode::SetImageIndex(int v) {
    m_imageIndex = v;
    m_owner->changed();
}

TTreeNode* TTreeNode::Item(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return m_children[static_cast<std::size_t>(index)].get();
}

// Linear scan of the sibling list, so each call costs the number of siblings; -1 means the node
// was not found among its parent's children.
int TTreeNode::Index() const {
    auto& siblings = m_owner->siblingsOf(m_parent);
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

int TTreeNode::Level() const {
    int level = 0;
    for (TTreeNode* p = m_parent; p; p = p->m_parent)
        ++level;
    return level;
}

TTreeView* TTreeNode::TreeView() const {
    return m_owner->m_view;
}

// Does nothing when the state is unchanged or the handler vetoes it; the OnExpanded or OnCollapsed
// event fires only after the state change has been reported through changed.
void TTreeNode::SetExpanded(bool v) {
    if (v == m_expanded)
        return;
    TTreeView* view = TreeView();
    if (v ? !view->CanExpand(this) : !view->CanCollapse(this))
        return;
    m_expanded = v;
    // Collapsing moves a selection inside the node to the node.
    if (!v && view->Selected())
        for (TTreeNode* p = view->Selected()->m_parent; p; p = p->m_parent)
            if (p == this) {
                view->SetSelected(this);
                break;
            }
    m_owner->changed();
    if (v)
        view->OnExpanded(view, this);
    else
        view->OnCollapsed(view, this);
}

// Recursion continues into the children even when this node's own expansion was vetoed.
void TTreeNode::Expand(bool recurse) {
    SetExpanded(true);
    if (recurse)
        for (auto& c : m_children)
            c->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
    // Children collapse first, so a selection deep inside moves up a level at a time and ends on
    // this node.
    if (recurse)
        for (auto& c : m_children)
            c->Collapse(true);
    SetExpanded(false);
}

bool TTreeNode::Selected() const {
    return TreeView()->Selected() == this;
}

void TTreeNode::SetSelected(bool v) {
    if (v)
        TreeView()->SetSelected(this);
    else if (Selected())
        TreeView()->SetSelected(nullptr);
}

void TTreeNode::Delete() {
    m_owner->Delete(this);
}

TTreeNode* TTreeNode::GetNextSibling() const {
    auto& siblings = m_owner->siblingsOf(m_parent);
    int i = Index();
    return i + 1 < static_cast<int>(siblings.size())
               ? siblings[static_cast<std::size_t>(i + 1)].get()
               : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
    auto& siblings = m_owner->siblingsOf(m_parent);
    int i = Index();
    return i > 0 ? siblings[static_cast<std::size_t>(i - 1)].get() : nullptr;
}

// Checks only ancestors, so a root node always counts as visible whatever its own state.
bool TTreeNode::IsVisible() const {
    for (TTreeNode* p = m_parent; p; p = p->m_parent)
        if (!p->m_expanded)
            return false;
    return true;
}

// ---- TTreeNodes --------------------------------------------------------------------------------

TTreeNodes::~TTreeNodes() = default;

std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::siblingsOf(TTreeNode* parent) {
    return parent ? parent->m_children : m_roots;
}

namespace {
// Pre-order walk. With visibleOnly, a collapsed node is listed but its subtree is skipped: for
// root A (expanded) with children B (collapsed, child C) and D, the output is A, B, D.
void walk(TTreeNode* n, std::vector<TTreeNode*>& out, bool visibleOnly) {
    out.push_back(n);
    if (visibleOnly && !n->Expanded())
        return;
    for (int c = 0; c < n->Count(); ++c)
        walk(n->Item(c), out, visibleOnly);
}
} // namespace

// Rebuilds the full pre-order list on each call, so both Count and Item cost time in proportion to
// the whole tree; Item's index is the node's position in that flattened order.
int TTreeNodes::Count() const {
    std::vector<TTreeNode*> all;
    for (auto& r : m_roots)
        walk(r.get(), all, false);
    return static_cast<int>(all.size());
}

TTreeNode* TTreeNodes::Item(int index) const {
    std::vector<TTreeNode*> all;
    for (auto& r : m_roots)
        walk(r.get(), all, false);
    if (index < 0 || index >= static_cast<int>(all.size()))
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return all[static_cast<std::size_t>(index)];
}

// The index is clamped to the sibling count, so any larger value appends. Fields are set directly
// rather than through the setters so that only one changed call is made. The raw pointer is taken
// before the owning pointer moves into the vector.
TTreeNode* TTreeNodes::insertAt(TTreeNode* parent, std::size_t index, std::string_view text,
                                void* data) {
    auto& siblings = siblingsOf(parent);
    auto node = std::make_unique<TTreeNode>(this, parent);
    node->m_text = AnsiString(text);
    node->m_data = data;
    TTreeNode* raw = node.get();
    siblings.insert(siblings.begin() +
                        static_cast<std::ptrdiff_t>(std::min(index, siblings.size())),
                    std::move(node));
    changed();
    return raw;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, std::string_view text) {
    return AddObject(sibling, text, nullptr);
}

// Appends after the last sibling of the given node; a null sibling makes a new root.
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, std::string_view text, void* data) {
    TTreeNode* parent = sibling ? sibling->Parent() : nullptr;
    return insertAt(parent, siblingsOf(parent).size(), text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, std::string_view text) {
    return AddChildObject(parent, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, std::string_view text, void* data) {
    return insertAt(parent, siblingsOf(parent).size(), text, data);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, std::string_view text) {
    return insertAt(parent, 0, text, nullptr);
}

// Takes the sibling's own index, so the new node lands before it and pushes it one place right.
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, std::string_view text) {
    if (!sibling)
        return Add(nullptr, text);
    return insertAt(sibling->Parent(), static_cast<std::size_t>(sibling->Index()), text, nullptr);
}

void TTreeNodes::Delete(TTreeNode* node) {
    if (!node)
        return;
    // Removes descendants last-first and depth-first, so every descendant gets its NodeDeleting
    // notice before its parent does.
    while (node->Count() > 0)
        Delete(node->Item(node->Count() - 1));
    // Notifies while the node is still in the tree, so handlers see a live node; the erase below
    // destroys it.
    m_view->NodeDeleting(node);
    auto& siblings = siblingsOf(node->Parent());
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [node](const auto& p) { return p.get() == node; });
    if (it != siblings.end())
        siblings.erase(it);
    changed();
}

void TTreeNodes::Clear() {
    // Without the update bracket, each deleted node would trigger its own NodesChanged.
    BeginUpdate();
    while (!m_roots.empty())
        Delete(m_roots.back().get());
    EndUpdate();
}

void TTreeNodes::EndUpdate() {
    // An unmatched EndUpdate leaves the count at zero and sends nothing.
    if (m_updating > 0 && --m_updating == 0)
        changed();
}

void TTreeNodes::changed() {
    if (m_updating == 0)
        m_view->NodesChanged();
}

// ---- TTreeView ---------------------------------------------------------------------------------

TTreeView::TTreeView(TComponent* owner)
    : TWinControl(owner), m_items(std::make_unique<TTreeNodes>(this)),
      m_images(this, [this] { NodesChanged(); }) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
}

TTreeView::~TTreeView() {
    // The selection is cleared before the node collection is released, so the view keeps no
    // pointer into freed nodes.
    Destroying();
    // Nodes go quietly: no OnDeletion from a view that is going away.
    OnDeletion.Clear();
    OnChange.Clear();
    OnChanging.Clear();
    m_selected = nullptr;
    m_items.reset();
}

void TTreeView::SetSelected(TTreeNode* node) {
    if (node == m_selected)
        return;
    // OnChanging gets the new node and can veto the change. A null node means clearing the
    // selection.
    bool allow = true;
    OnChanging(this, node, allow);
    if (!allow)
        return;
    // A node inside collapsed parents is shown by expanding them.
    if (node)
        for (TTreeNode* p = node->Parent(); p; p = p->Parent())
            if (!p->Expanded())
                p->SetExpanded(true);
    m_selected = node;
    PeerChanged(PeerChange::State);
    OnChange(this, node);
}

void TTreeView::SetShowLines(bool v) {
    m_showLines = v;
    PeerChanged(PeerChange::State);
}

void TTreeView::SetShowRoot(bool v) {
    m_showRoot = v;
    PeerChanged(PeerChange::State);
}

void TTreeView::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    m_images.Notify(component, operation);
}

void TTreeView::FullExpand() {
    // The bracket merges the per-node NodesChanged calls into one, but OnExpanded still fires for
    // each node that changes.
    m_items->BeginUpdate();
    for (TTreeNode* n = m_items->GetFirstNode(); n; n = n->GetNextSibling())
        n->Expand(true);
    m_items->EndUpdate();
}

void TTreeView::FullCollapse() {
    m_items->BeginUpdate();
    for (TTreeNode* n = m_items->GetFirstNode(); n; n = n->GetNextSibling())
        n->Collapse(true);
    m_items->EndUpdate();
}

void TTreeView::NodeDeleting(TTreeNode* node) {
    // OnDeletion fires first. A deleted selection is then cleared with OnChange alone, because
    // OnChanging cannot veto a deletion.
    OnDeletion(this, node);
    if (node == m_selected) {
        m_selected = nullptr;
        OnChange(this, nullptr);
    }
}

bool TTreeView::CanExpand(TTreeNode* node) {
    bool allow = true;
    OnExpanding(this, node, allow);
    return allow;
}

bool TTreeView::CanCollapse(TTreeNode* node) {
    bool allow = true;
    OnCollapsing(this, node, allow);
    return allow;
}

std::vector<TTreeNode*> TTreeView::visibleNodes() const {
    std::vector<TTreeNode*> out;
    for (TTreeNode* n = m_items->GetFirstNode(); n; n = n->GetNextSibling())
        walk(n, out, true);
    return out;
}

bool TTreeView::WantsKey(Word key) const {
    return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT || key == VK_HOME ||
           key == VK_END || key == VK_PRIOR || key == VK_NEXT;
}

void TTreeView::DoKeyDown(Word& key, TShiftState shift) {
    // The base handler runs first and may consume the key by setting it to zero.
    TWinControl::DoKeyDown(key, shift);
    if (key == 0 || !WantsKey(key))
        return;
    std::vector<TTreeNode*> nodes = visibleNodes();
    Word handled = key;
    // The key is zeroed before the empty check, so navigation keys are swallowed even when no node
    // is visible.
    key = 0;
    if (nodes.empty())
        return;
    auto at = std::find(nodes.begin(), nodes.end(), m_selected);
    // Index -1 covers a null selection and a selection that is not in the visible list. UP then
    // clamps max(-2, 0) to the first node, and DOWN gives min(0, last), also the first node.
    int index = at == nodes.end() ? -1 : static_cast<int>(at - nodes.begin());
    int last = static_cast<int>(nodes.size()) - 1;
    switch (handled) {
    case VK_UP:
    // Page keys move a single row, the same as the arrow keys.
    case VK_PRIOR:
        SetSelected(nodes[static_cast<std::size_t>(std::max(index - 1, 0))]);
        break;
    case VK_DOWN:
    case VK_NEXT:
        // At the end of the list the index is clamped: with 3 nodes and index 2, min(3, 2) keeps
        // the last node selected.
        SetSelected(nodes[static_cast<std::size_t>(std::min(index + 1, last))]);
        break;
    case VK_HOME:
        SetSelected(nodes.front());
        break;
    case VK_END:
        SetSelected(nodes.back());
        break;
    case VK_RIGHT:
        // RIGHT first expands a collapsed node that has children, and a second press steps into
        // its first child.
        if (!m_selected)
            SetSelected(nodes.front());
        else if (m_selected->HasChildren() && !m_selected->Expanded())
            m_selected->SetExpanded(true);
        else if (m_selected->HasChildren())
            SetSelected(m_selected->Item(0));
        break;
    case VK_LEFT:
        // LEFT first collapses an expanded node, and a second press selects its parent; on a
        // collapsed root it does nothing.
        if (!m_selected)
            SetSelected(nodes.front());
        else if (m_selected->Expanded())
            m_selected->SetExpanded(false);
        else if (m_selected->Parent())
            SetSelected(m_selected->Parent());
        break;
    default:
        break;
    }
}

} // namespace rt
