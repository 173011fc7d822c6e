#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scenefile/resources.h"

namespace eng {

// A node tree from a scene file, copied into the scene on demand.
struct Template {
    nlohmann::json desc;  // one node
    std::string file;
};

class Scene;
class Node;
struct Sprite;

// A content error: names the file and the JSON path of the bad value.
class SceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ============================================================================================
// Scene files: the format, with units and defaults
// ============================================================================================
//
// Units. World units (the level plane; the default camera shows 7.2 x 12.8 of them) unless a
// line says otherwise. Sprite art is rasterised at `ppu` texture pixels per world unit: 100 for
// world sprites, 1 for sprites of screen-space widgets. Those are the pixels game code reads and
// edits (the erase mask); on screen the same art is drawn again at the size it is shown. Under a node with "canvas", positions
// and sizes are logical screen pixels (720 x 1280, origin bottom-left, Y up). Angles are
// degrees about Z. Times are seconds of game time. Colours are "#rrggbb",
// "#rrggbbaa" or [r, g, b(, a)] with channels 0-1. Shares are 0-1 in gesture scripts
// ("cover") and percent 0-100 in code (`CheckTexture_Removed`). Unknown keys are errors.
//
// File: {"root": node, "solution": steps, "wrongAttempt": steps}. Level files need all three;
// other scene files only "root". "//" comments are allowed.
//
// Node
//   key          meaning                                          unit              default
//   name         node name; code looks nodes up by it (required)  text              -
//   active       own active flag                                  bool              true
//   position     local position [x, y(, z)]                       world units       [0, 0, 0]
//   rotation     local rotation                                   degrees           0
//   scale        local scale [x, y(, z)] or one number            factor            [1, 1, 1]
//   tag          tag that contacts report                         text              ""
//   sprite       a sprite (below)                                 -                 none
//   collider     "sprite" (box over the sprite) or an object      -                 none
//   body         physics body (below)                             -                 none
//   canvas       makes a screen-space root; {"order": n}          -                 none
//   ui           widget parts (below)                             -                 none
//   animation    {"states": {name: state}, "default": name}       -                 none
//   particles    particle emitter (below)                         -                 none
//   components,  lists of {"type": Class, field: value...}        -                 none
//   behaviours   (registered classes; "enabled" is allowed)
//   children     child nodes, drawn and walked in this order      -                 []
//   include      another scene file's root in place of this node; only name, active and
//                position may stand beside it
//   comment      ignored                                          text              -
//
// Sprite ("sprite", also UiImage "sprite", animation key "sprite", particle "sprite")
//   one of:
//   emoji        the emoji, drawn into size                       text              -
//   shape        rect, roundrect, ellipse, polygon or line        -                 -
//   text         a text label drawn as a picture                  text              -
//   image        a PNG under the content roots                    content path      -
//   layers       art items drawn in order onto one picture of size (size required)
//   with:
//   size         picture size [w, h], above 0; at most 4096       world units       emoji, shape [1, 1];
//                texture pixels a side and 8388608 in all                            text, image: own
//   pivot        point of the picture at the node's position      0-1 of the size   [0.5, 0.5]
//   ppu          texture pixels per world unit                    pixels/unit       100 (widgets 1)
//   order        sorting order; higher draws later                integer           0
//   tint         colour the picture is multiplied by              colour            white
//   flipX        mirror horizontally                              bool              false
//   fill         shape fill; null for none                        colour            white
//   outline      shape outline colour                             colour            black
//   outlineWidth shape outline width (0 = none)                   TEXTURE PIXELS,   0
//                                                                 not scaled by ppu
//   radius       roundrect corner radius                          world units       0
//   points       polygon / line points, from the bottom-left      world units       -
//   width        line width; text wrap width                      world units       line: 0
//   fontSize     text height                                      world units       0.5
//   color, bold  text colour, bold face                           colour, bool      white, false
//   at           offset of a layer from the picture's centre      world units       [0, 0]
//
// Erasable and paintable sprites (behaviour "MaskFinger") use "pivot": [0, 0]. At creation the
// mask swaps the sprite for one over its working texture, pivoted at the bottom-left corner,
// and maps the finger to pixels from the node's screen position as that corner. A centred pivot
// would make the art jump up and right by half its size when the level starts, away from its
// "sprite" collider, which was placed at load for the scene's pivot.
//
// Collider (object form)
//   box [w, h] | circle r | polygon [[x, y]...]  shape, one of   world units       -
//   offset       centre offset from the node                      world units       [0, 0]
//   trigger      reports contacts without pushing                 bool              false
//   "sprite" gives a box the size of the sprite, centred on the picture whatever its pivot.
//   Presses are ray-cast against colliders only: a node the player touches needs one.
//
// Body
//   type         static, kinematic or dynamic                     -                 dynamic
//   gravityScale multiple of gravity                              factor            1
//   velocity     start velocity [x, y]                            world units/s     [0, 0]
//   fixedRotation no spin from contacts                           bool              true
//
// Ui (under a canvas; screen pixels)
//   size         rectangle [w, h], centred on the node            screen pixels     [100, 100]
//   image        {color, radius (px), outline, outlineWidth (px), sprite, enabled, raycast}
//   text         a string or {text, size (px, 32), color, bold, align: left|center|right}
//   button       {interactable, repeat}: repeat clicks on the press and every held frame,
//                not on the release                               bool              true, false
//   input        {placeholder, limit (characters, 0 = none)}      -                 -
//
// Animation state: {"duration" s (1), "loop" (false), "keys": [{"t" s, "pos", "rot" degrees,
// "scale", "alpha" 0-1, "sprite"}]}; positions in world units (screen pixels under a canvas).
//
// Particles: rate (per second, 20), lifetime (s, 1.2), speed (world units/s, 2), spread
// (degrees, 360), direction (degrees, 90 = up), gravity (world units/s^2, -2), startSize and
// endSize (world units, 0.4 and 0.1), burst (particles at once when live, 0), order (50), sprite.
//
// Behaviour fields the level framework reads (every other field: see the class's reflect())
//   Level_Index       row of the question and help texts          integer           0
//   timeToGoNextLevel delay from the win to the level-complete    seconds           1.5
//   dialog, mousePoint nodes the reset hides; the pointer marker  node name         none
//   canMove, canMoveX, canScale  drag, drag along X, scale        bool              false
//   scaleForce        scale change per unit of vertical drag      1/world unit      0.3
//   defaultPosX, defaultPosY  held Y and centre of the X range    world units,local 0
//   mountXDistance    half-width of the X range                   world units       1
//   MaskFinger radiusSet  brush radius                            TEXTURE PIXELS    20
//   MaskFinger SetColor   false erases, true paints               bool              false
//   MaskFinger choseColorSet  paint colour                        colour            opaque black
//   MaskFinger MakeOverMask   start empty (paint-to-fill sprites) bool              false
//   A node reference is the name of a node of the same file ("a/b" walks children); it must
//   exist and be unique there, or the load fails.
//
// Gesture steps ("solution", "wrongAttempt"; played one fixed frame at a time, 1/90 s)
//   {"level": "Level9" | 10}      choose a level by class or by the number shown (index + 1)
//   {"tap"|"press": target}       press and release a frame apart; target: node name or
//                                 [x, y] world units (a node: its collider's or sprite's
//                                 centre; a widget: its rect's centre)
//   A node in a step is a name or a path "A/B": A found by name (in the active level first,
//   then the scene; the first in walk order), B a direct child of A, and so on for longer
//   paths, so two nodes of one name are each reached through their parents
//   ("Level103/Red" is the level's own child, "allPosDefault/Red" the target's).
//   {"drag": target, "to": target, "seconds": 0.5}   one straight press-to-release path
//   {"scrub": node, "cover": 1}   rubs rows over the bottom `cover` share (0-1] of the node's
//                                 box, in one stroke; the share is of the box height, not of
//                                 the pixels erased
//   {"stroke": [[x, y]...], "seconds": 0.5}   one stroke along world points
//   {"hold": target, "seconds": 1}, {"hold2": [a, b], "seconds": 1}   one or two fingers held
//   {"pinch": "out"|"in", "frames": 30, "at": target}   two-finger pinch about a point
//   "quick": true on tap, press, drag, scrub or stroke queues several events per frame (a
//                                 click inside one frame, the release behind the last moves),
//                                 as a fast finger or a slow frame gives them; default false
//                                 (the walkthrough also plays every script with it on)
//   {"type": "text"}              text typed into the focused field
//   {"wait": seconds}             frames pass with no input
//   {"raw": [[frame, "down"|"move"|"up", x, y] | [frame, "touchDown"..., x, y, id]...],
//    "frames": n, "frameSeconds": s}   input events in screen pixels at given frames
//   {"expect": what, "within": 0} holds now or within that many seconds: "won" (handed over to
//                                 the shell), "not-won" (no hand-over for the whole span),
//                                 "fail-tick", "win-tick", "active:NAME", "inactive:NAME",
//                                 "text:NAME=VALUE", "between:NAME=LEFT,RIGHT" / "outside:..."
//                                 (NAME's world X within the world X of LEFT and RIGHT, bounds
//                                 included, or not). Counts start at the last gesture step.
//   Bounds: "seconds", "wait" and "within" 0 to 86400 (one day of game time); pinch "frames"
//   1 to 10000000; raw "frames" 0 to 10000000, raw frame numbers 0 to 9999999, "frameSeconds"
//   above 0 and at most 1; a level number from 1. A value outside is a bad script.
//   "solution" ends in {"expect": "won"}; "wrongAttempt" holds a "fail-tick" or "not-won" step.
// ============================================================================================

// Builds the nodes of a scene file under `parent` (nullptr = top of the scene) and binds
// every behaviour's scene values. Throws SceneError with nothing added on bad input.
// The new nodes are not awakened; call Scene::awaken on the returned root.
Node* loadSceneFile(Scene& scene, const std::string& file, Node* parent = nullptr);
Node* loadSceneJson(Scene& scene, const nlohmann::json& doc, const std::string& file, Node* parent = nullptr);
// Builds the file's root into `target` (its name, transform, components and children), for
// content deferred with Node::setBuilder. Throws SceneError; what was built is then parked.
void loadSceneJsonInto(Scene& scene, const nlohmann::json& doc, const std::string& file, Node* target);
// Rasterizes the sprites' art of a scene file into the art room, without building nodes, so
// a later build finds it drawn. Touches no scene: safe on a worker thread. Throws SceneError.
void prepareSceneArt(const nlohmann::json& doc, const std::string& file, const Resources* res);
// A copy of a template; awakened at once when it lands live.
Node* instantiate(Scene& scene, const Template& tpl, Node* parent, bool active);

// Sprites from a description ({"emoji": ...}, {"shape": ...}, {"text": ...}, {"image": ...}, {"layers": [...]});
// the keys are in the table above. `ppu` is texture pixels per world unit (1 for screen-space widgets).
std::shared_ptr<Sprite> buildSprite(const nlohmann::json& desc, float ppu, const std::string& where,
                                    const Resources* res = nullptr);

}  // namespace eng
