#pragma once
#include "engine/core/node.h"
#include "engine/core/reflect.h"

// Lit while something touches its trigger; other levels read it as their win rule.
class CheckLight70 : public eng::Behaviour {
public:
    ENG_TYPE_NAME(CheckLight70)
    bool isCheck = false;

    void onTriggerEnter(eng::Node* /*other*/) override { isCheck = true; }
    void onTriggerExit(eng::Node* /*other*/) override { isCheck = false; }
    void reflect(eng::FieldVisitor& v) override { v.field("isCheck", isCheck); }
};
