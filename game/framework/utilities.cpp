/*
 * Shows short-lived feedback signs from small pools and supplies the static helpers that level
 * scripts share for delays, pooling, positions and node look-up. A sign request takes an inactive
 * node from its pool, places and activates it, then schedules a delayed callback that switches it
 * off again. A node's own active flag is the pool's only record of what is in use. The helpers
 * mostly tolerate null nodes by doing nothing, while a failed look-up by name is also logged and
 * recorded.
 */
#include "game/framework/utilities.h"

#include "engine/core/anim.h"
#include "engine/scenefile/loader.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"
#include "game/framework/level.h"

// The sign counters belong to one scene: a new scene (a test, a restart) starts at zero.
static const bool kTickCountersReset = [] {
    // The bool exists only so that this registration runs during static initialisation; its value
    // carries no information.
    eng::registerStaticReset([] {
        Mn_Tick_Sign::failTicksShown = 0;
        Mn_Tick_Sign::winTicksShown = 0;
    });
    return true;
}();

// ---- Mn_Tick_Sign ----

void Mn_Tick_Sign::onCreate() {
    // The first sign created keeps the role. A later one still loads and fills pools of its own,
    // but callers going through `instance` do not reach them.
    if (!instance) instance = this;
    // A missing sign is an error in the log and an empty pool: its requests are dropped.
    auto load = [this](const char* path) -> std::shared_ptr<eng::Template> {
        if (!scene().resources) {
            scene().log.error(std::string("Mn_Tick_Sign: no resources to load ") + path);
            return nullptr;
        }
        // Catching here, per template, lets the remaining ones load after one has failed.
        try {
            return scene().resources->loadTemplate(path);
        } catch (const std::exception& e) {
            scene().log.error(std::string("Mn_Tick_Sign: ") + e.what());
            return nullptr;
        }
    };
    TickFail = load("TickIcon/TickFail/TickFail");
    TickWin = load("TickIcon/TickWin/TickWin");
    TickClick = load("TickIcon/TickClick/TickClick");
    // Must follow the three loads, because a template that is still null yields an empty pool.
    PoolingObjects();
}

void Mn_Tick_Sign::PoolingObjects() {
    auto pool = [this](const std::shared_ptr<eng::Template>& tpl) {
        // One copy per kind means at most one fail, one win and one click sign can be up at a
        // time.
        return tpl ? Base_Pooling::Pooling_Objects_InActive(*tpl, 1, scene()) : std::vector<eng::Node*>{};
    };
    listTickFail = pool(TickFail);
    listTickWin = pool(TickWin);
    listTickClick = pool(TickClick);
}

void Mn_Tick_Sign::SetTickFail(eng::Node* transSet) {
    if (!transSet) return;
    // Sampled before Show, which activates the sign. Asked afterwards, a pool of one would look
    // full and the shown sign would go uncounted.
    bool free = Base_Pooling::GetObjectPool(listTickFail) != nullptr;
    Show(listTickFail, transSet->position(), timeHideTickFail);
    if (free) ++failTicksShown;
}

void Mn_Tick_Sign::SetTickWin(eng::Node* transSet) {
    if (!transSet) return;
    bool free = Base_Pooling::GetObjectPool(listTickWin) != nullptr;
    // Win and fail signs share one hide time, so changing timeHideTickFail affects both.
    Show(listTickWin, transSet->position(), timeHideTickFail);
    if (free) ++winTicksShown;
}

void Mn_Tick_Sign::SetTickClick(eng::Vec3 posClick) { Show(listTickClick, posClick, timeHideTickClick); }

void Mn_Tick_Sign::Show(std::vector<eng::Node*>& pool, eng::Vec3 at, float seconds) {
    eng::Node* sign = Base_Pooling::GetObjectPool(pool);
    // The one sign is already up: the request is dropped, the shown sign stays as it is.
    if (!sign) return;
    sign->setPosition(at);
    sign->setActive(true);
    // Switching the sign off is also what returns it to the pool. With 0.4 seconds, a second
    // request at 0.3 is dropped, while one at 0.5 finds the sign free again.
    Mn_Corotine::DelayFunc(this, seconds, [sign] { sign->setActive(false); });
}

void Mn_Tick_Sign::reflect(eng::FieldVisitor& v) {
    v.field("timeHideTickFail", timeHideTickFail);
    v.field("timeHideTickClick", timeHideTickClick);
}

// ---- FinishTick ----

void FinishTick::onCreate() {
    if (!Instance) Instance = this;
}

// Hides the node only once its animation has ended; a call during playback changes nothing, so it
// has to be called again later. Without an Animation it hides at once.
void FinishTick::FnTickWin() {
    auto* anim = node()->get<eng::Animation>();
    if (anim && anim->isPlaying()) return;
    node()->setActive(false);
}

// ---- Mn_Corotine ----

void Mn_Corotine::DelayFunc(eng::Behaviour* owner, float time, std::function<void()> func) {
    if (!owner || !func) return;
    owner->delay(time, std::move(func));
}

// ---- Base_Pooling ----

static std::vector<eng::Node*> makeCopies(eng::Scene& scene, const eng::Template& tpl, int mount,
                                          eng::Node* parent, bool active) {
    std::vector<eng::Node*> out;
    // A `mount` of zero or less gives an empty list.
    for (int i = 0; i < mount; ++i) out.push_back(eng::instantiate(scene, tpl, parent, active));
    return out;
}

std::vector<eng::Node*> Base_Pooling::Pooling_Objects_InActive(const eng::Template& objPool, int mount,
                                                               eng::Scene& scene) {
    return makeCopies(scene, objPool, mount, nullptr, false);
}

// The caller asked for a parent: an empty one is a content or wiring mistake, but the pool is
// still made, at the top of the scene, so whatever uses it keeps working.
static eng::Node* checkedParent(eng::Scene& scene, const eng::Template& tpl, eng::Node* parent) {
    // Only reports: the null parent is passed on unchanged to makeCopies.
    if (!parent) scene.log.error("Pool of " + tpl.file + ": no parent node; the copies are made at the top of the scene");
    return parent;
}

std::vector<eng::Node*> Base_Pooling::Pooling_Objects_InActive(const eng::Template& objPool, int mount,
                                                               eng::Scene& scene, eng::Node* parent) {
    return makeCopies(scene, objPool, mount, checkedParent(scene, objPool, parent), false);
}

std::vector<eng::Node*> Base_Pooling::Pooling_Objects_Active(const eng::Template& objPool, int mount,
                                                             eng::Scene& scene) {
    return makeCopies(scene, objPool, mount, nullptr, true);
}

std::vector<eng::Node*> Base_Pooling::Pooling_Objects_Active(const eng::Template& objPool, int mount,
                                                             eng::Scene& scene, eng::Node* parent) {
    return makeCopies(scene, objPool, mount, checkedParent(scene, objPool, parent), true);
}

// Does not reserve the node it returns. Until the caller activates it, the next call returns the
// same one.
eng::Node* Base_Pooling::GetObjectPool(const std::vector<eng::Node*>& listGet) {
    // Free means the node's own flag is off, whatever its parents say.
    for (eng::Node* n : listGet)
        if (n && !n->activeSelf()) return n;
    return nullptr;
}

// ---- StaticFunction ----

void StaticFunction::GetDefaultPos(std::vector<eng::Vec3>& listDefaultPos, const std::vector<eng::Node*>& listObjects) {
    // Never grows the list, so the caller must size it first: an empty list stores nothing. A null
    // node leaves its entry as it was. Positions are world ones, matching ResetDefaultPos.
    for (size_t i = 0; i < listDefaultPos.size() && i < listObjects.size(); ++i)
        if (listObjects[i]) listDefaultPos[i] = listObjects[i]->position();
}

void StaticFunction::ResetDefaultPos(const std::vector<eng::Vec3>& listDefaultPos,
                                     const std::vector<eng::Node*>& listObjects) {
    // A short position list restores only the nodes it has entries for.
    for (size_t i = 0; i < listObjects.size() && i < listDefaultPos.size(); ++i)
        if (listObjects[i]) listObjects[i]->setPosition(listDefaultPos[i]);
}

float StaticFunction::GetDistanceByMagnitude(const eng::Node* firstObj, const eng::Node* secondObj) {
    // A missing node counts as distance 0, which passes any "closer than" test. Callers must rule
    // out null first, as TestLevelDrag::CheckToWin does.
    if (!firstObj || !secondObj) return 0;
    return eng::distance(firstObj->position(), secondObj->position());
}

static void setBehavioursEnabled(eng::Node* lvlToPlay, int idx, bool on) {
    if (!lvlToPlay) return;
    eng::Node* level = lvlToPlay->child(idx);
    if (!level) return;
    for (eng::Behaviour* b : level->getAllInChildren<eng::Behaviour>()) b->setEnabled(on);
}

void StaticFunction::ActiveBehaviour(eng::Node* lvlToPlay, int idx) { setBehavioursEnabled(lvlToPlay, idx, true); }
void StaticFunction::DeactiveBehaviour(eng::Node* lvlToPlay, int idx) { setBehavioursEnabled(lvlToPlay, idx, false); }

// ---- Get_Child_Obj ----

eng::Node* Get_Child_Obj::Get_Child(const eng::Node* parent, const std::string& child_Name) {
    eng::Node* found = parent ? parent->find(child_Name) : nullptr;
    if (found) return found;
    Miss miss{"", child_Name, parent ? parent->path() : ""};
    // Starts at the parent itself and climbs, stopping at the first Level that gives a non-empty
    // type name.
    for (const eng::Node* n = parent; n && miss.level.empty(); n = n->parent())
        if (const Level* level = n->get<Level>()) miss.level = level->typeName();
    // The log is reached through the parent's scene, so a null parent is recorded below but not
    // logged.
    if (parent) {
        std::string where = miss.level.empty() ? std::string() : miss.level + ": ";
        parent->scene().log.error(where + "no node named \"" + child_Name + "\" under " + miss.under);
    }
    // Once the list is full, further misses are still logged but no longer recorded, so the oldest
    // are the ones kept.
    if (misses.size() < kMaxMisses) misses.push_back(std::move(miss));
    return nullptr;
}

void Get_Child_Obj::Hide_AllChild(eng::Node* parent) {
    if (!parent) return;
    std::vector<eng::Node*> all;
    // Collected first and switched off afterwards, so no activation change happens in the middle
    // of the walk. The parent keeps its own flag.
    parent->visitMutable([&](eng::Node& n) { if (&n != parent) all.push_back(&n); });
    for (eng::Node* n : all) n->setActive(false);
}

// ---- Mn_Handle_List, Mn_Text ----

void Mn_Handle_List::SetInActiveObjects(const std::vector<eng::Node*>& list) {
    for (eng::Node* n : list)
        if (n) n->setActive(false);
}

void Mn_Text::SetTextToObject(eng::Node* ObjSet, const std::string& content) {
    if (!ObjSet) return;
    // A node without a Text component is left alone, with no error logged.
    if (auto* t = ObjSet->get<eng::Text>()) t->text = content;
}

ENG_REGISTER(Mn_Tick_Sign);
ENG_REGISTER(FinishTick);
ENG_REGISTER(EffectsNextLevel);
ENG_REGISTER(CameraController);
ENG_REGISTER(AllAction);
