// New level 68: a ball stuck out of a child's reach; brought to him, it bounces and he smiles.
#include "engine/core/scene.h"
#include "engine/core/tween.h"
#include "game/framework/level.h"
#include "game/framework/level_kit.h"
#include "game/framework/utilities.h"

// Releases lead to CheckToWin, which measures the ball against the end point. A win swaps the
// faces and starts two tweens in turn, a drop and then a bounce. The bounce can run without end,
// so ResetLevel is what stops it when the level is left.
class NewLevel68 : public Level {
public:
    ENG_TYPE_NAME(NewLevel68)
    eng::Node* dot = nullptr;            // the ball the player drags
    eng::Node* posEnd = nullptr;
    std::vector<eng::Node*> Faces;       // 0 the start face, 1 the won face
    float disCheck = 1.0f;               // world units
    int riven = -1;                      // loops of the won bounce; -1 endless
    eng::Vec3 dotPos{0, 0, 0};           // of `dot`, local
    // Scene furniture no step reads.
    eng::Node* questionMark = nullptr;
    eng::Node* question = nullptr;
    eng::Node* vienBi = nullptr;
    eng::Node* ball = nullptr;
    eng::Node* orange = nullptr;

    void reflect(eng::FieldVisitor& v) override {
        Level::reflect(v);
        v.field("dot", dot);
        v.field("posEnd", posEnd);
        v.field("Faces", Faces);
        v.field("disCheck", disCheck);
        v.field("riven", riven);
        v.field("questionMark", questionMark);
        v.field("question", question);
        v.field("vienBi", vienBi);
        v.field("ball", ball);
        v.field("orange", orange);
    }

    void onCreate() override {
        if (dot) dotPos = dot->localPosition();
    }

    void onDisable() override { ResetLevel(); }

    void ResetLevel() override {
        Level::ResetLevel();
        level_kit::SetActive(Face(1), false);
        level_kit::SetActive(Face(0), true);
        if (dot) {
            // Tweens go first: a bounce still running would pull the ball off the position set on
            // the next line.
            scene().tweens.killAll(dot);
            dot->setLocalPosition(dotPos);
        }
    }

    void CheckToWin(eng::Node* curObj, eng::Vec3 defaultPos) {
        // Tests the ball, not the released object, and the limit itself wins: at 1.0, a distance
        // of 1.0 is enough.
        if (StaticFunction::GetDistanceByMagnitude(dot, posEnd) <= disCheck) {
            HandleWin(nullptr);
            return;
        }
        if (!curObj || level_kit::SamePos(curObj->localPosition(), defaultPos)) return;
        scene().tweens.start(curObj, eng::TweenKind::MoveLocal, defaultPos, 0.5f, this);
        level_kit::TickFail(curObj);
        Vibrate();
    }

    void HandleWin(eng::Node* currentObj) override {
        level_kit::TickWin(posEnd);
        level_kit::SetActive(Face(0), false);
        level_kit::SetActive(Face(1), true);
        if (dot) {
            eng::Tweens& tw = scene().tweens;
            // The single-axis kinds take their Y value from the first component: -1 in world space
            // here, 1 in local space for the bounce.
            uint64_t drop = tw.start(dot, eng::TweenKind::MoveWorldY, {-1, 0, 0}, 1.0f, this);
            // The bounce waits for the drop to finish, so the two never drive the ball's height
            // together.
            tw.onComplete(drop, [this] {
                // This runs about a second after the win, so the ball is checked again.
                if (!dot) return;
                eng::Tweens& t = scene().tweens;
                uint64_t bounce = t.start(dot, eng::TweenKind::MoveLocalY, {1, 0, 0}, 1.0f, this);
                t.setLoops(bounce, riven, true);
            });
        }
        // The base win starts at once and does not wait for the drop.
        Level::HandleWin(currentObj);
    }

private:
    // Null when the scene lists fewer faces than asked for.
    eng::Node* Face(size_t i) const { return i < Faces.size() ? Faces[i] : nullptr; }
};

class ObjNewLevel68 : public DropObject<NewLevel68, ReleaseGuard::LevelFoundAndOwnNode> {
public:
    ENG_TYPE_NAME(ObjNewLevel68)
};

ENG_REGISTER(NewLevel68);
ENG_REGISTER(ObjNewLevel68);
