/*
 * Shows and hides the bars' node as a whole, or the top and bottom contents singly or as a pair. A
 * content node that is not set is skipped.
 */
#include "game/ui/level_select.h"

// The in-level bars: plain activations of the bars' nodes.

void ChooseLevel::onCreate() {
    // A later instance does not replace the one already registered.
    if (!Instance) Instance = this;
}

// The content nodes are not touched here, so one hidden on its own stays hidden after this call.
void ChooseLevel::Show() { node()->setActive(true); }
void ChooseLevel::Hide() { node()->setActive(false); }

void ChooseLevel::ShowTopContent() {
    if (topContent) topContent->setActive(true);
}

void ChooseLevel::HideTopContent() {
    if (topContent) topContent->setActive(false);
}

void ChooseLevel::ShowBtmContent() {
    if (bottomContent) bottomContent->setActive(true);
}

void ChooseLevel::HideBottomContent() {
    if (bottomContent) bottomContent->setActive(false);
}

void ChooseLevel::ShowTopAndBtmContent() {
    ShowTopContent();
    ShowBtmContent();
}

void ChooseLevel::HideTopAndBtmContent() {
    HideTopContent();
    HideBottomContent();
}

void ChooseLevel::reflect(eng::FieldVisitor& v) {
    v.field("topContent", topContent);
    v.field("bottomContent", bottomContent);
}

ENG_REGISTER(ChooseLevel);
