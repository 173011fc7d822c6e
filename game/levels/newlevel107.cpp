// New level 107: two behaviours that do nothing yet; a scene may carry them, no level uses
// them, and there is no level 107 to play.
#include "engine/core/node.h"
#include "engine/core/reflect.h"

class NewLevel107 : public eng::Behaviour {
public:
    ENG_TYPE_NAME(NewLevel107)
    void onStart() override {}
    void onUpdate() override {}
};

class ObjNewLevel107 : public eng::Behaviour {
public:
    ENG_TYPE_NAME(ObjNewLevel107)
    void onStart() override {}
    void onUpdate() override {}
};

ENG_REGISTER(NewLevel107);
ENG_REGISTER(ObjNewLevel107);
