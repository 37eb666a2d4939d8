/*
 * Holds the GLSL text of the renderer's programs as raw strings without version lines.
 * kStaticVertex and kSkinnedVertex both feed kLitFragment, so the outputs of both must keep the
 * names, types and flat qualifiers of its inputs. There vSurface.x, rounded to an integer, picks
 * the surface pattern, vLocal and vSize place it in metres, and vTone colours facades.
 * kSkinnedVertex sends the fixed kind 5, its lead weight in vSurface.y and the height above the
 * instance's origin in vLocal.y, which the WITH_CHARACTERS code reads. The remaining texts form
 * pairs by name prefix, and each vertex text passes on just what its fragment text reads.
 */
#include "engine/gfx/Shaders.h"

namespace engine::gfx::shaders {

// Sun and warm/cool hemisphere light, surface detail drawn from world position (SurfaceKind
// in RenderFrame.h), contact shade, a dark contour and rim on characters, a filmic tone curve
// (nothing large reaches white) and distance fog towards the horizon. Compiled in variants,
// so each draw runs only the detail its meshes can have (a software rasteriser pays for
// every branch): WITH_BOXES (facades, paving, walls), WITH_GROUND (streets, lawn),
// WITH_CHARACTERS (contour and rim); none of them for plain props.
const char* const kLitFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in highp vec3 vWorld;
in highp vec3 vLocal;
flat in vec4 vSurface;
flat in highp vec3 vSize;
flat in vec4 vTone;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform highp vec3 uCameraPos;
uniform float uExposure;
layout(location = 0) out vec4 oColor;

float hash2(highp vec2 p) {
    uvec2 q = uvec2(ivec2(floor(p)) + ivec2(65536));
    uint h = (q.x * 1597334677u) ^ (q.y * 3812015801u);
    h = (h ^ (h >> 15u)) * 2246822519u;
    h = h ^ (h >> 13u);
    return float(h & 65535u) / 65535.0;
}

vec3 toneMap(vec3 x) {
    x *= uExposure;
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

#ifdef WITH_BOXES
// Walls with a plinth, shop windows and a door, storeys of windows and a cornice; a roof with
// a parapet and a stair housing. `edge`: metres to the nearest edge of the face.
void facade(vec3 n, inout vec3 albedo, inout float ao, inout float gloss, out float edge) {
    vec3 wall = vTone.rgb;
    vec3 trim = mix(wall, vec3(0.92, 0.9, 0.85), 0.6);
    vec3 glass = vec3(0.17, 0.22, 0.3);
    highp float height = vSize.y;
    highp float y = (vLocal.y + 0.5) * height;
    if (n.y > 0.5) {
        highp vec2 p = vLocal.xz * vSize.xz;
        highp vec2 halfSize = 0.5 * vSize.xz;
        highp vec2 d = halfSize - abs(p);
        edge = min(d.x, d.y);
        if (edge < 0.5) {
            albedo = trim;
            return;
        }
        albedo = mix(vec3(0.5, 0.49, 0.47), wall, 0.2);
        highp vec2 g = abs(fract(p * 0.5) - 0.5);
        albedo *= 1.0 - 0.07 * step(0.46, max(g.x, g.y));
        ao = mix(0.6, 1.0, smoothstep(0.5, 1.8, edge));
        highp vec2 hc = (vec2(vTone.a, fract(vTone.a * 7.31)) - 0.5) * halfSize;
        highp vec2 hd = abs(p - hc) - vec2(1.8, 1.4);
        float inside = max(hd.x, hd.y);
        if (inside < 0.0) albedo = mix(wall, vec3(0.75), 0.5) * (inside > -0.2 ? 0.8 : 1.0);
        else ao *= mix(0.7, 1.0, smoothstep(0.0, 0.8, inside));
        return;
    }
    bool alongZ = abs(n.x) > 0.5;
    highp float u = alongZ ? vLocal.z * vSize.z : vLocal.x * vSize.x;
    highp float halfW = 0.5 * (alongZ ? vSize.z : vSize.x);
    edge = min(halfW - abs(u), min(y, height - y));
    albedo = wall;
    const float groundH = 4.2;
    const float storeyH = 3.2;
    if (y < groundH) {
        highp float cell = 3.0;
        highp float cu = u - cell * floor(u / cell + 0.5);
        bool inFace = abs(u - cu) + 1.5 < halfW - 0.6;
        if (abs(u) < 0.8 && y < 2.6) {
            albedo = vec3(0.33, 0.22, 0.15);
            if (abs(u) > 0.7 || y > 2.5) albedo = trim;
        } else if (inFace && abs(cu) < 1.2 && y > 0.55 && y < 3.0) {
            albedo = glass * 1.2;
            gloss = 0.8;
            if (y > 2.85) ao = 0.75;
        } else if (y > 3.2 && y < 3.75) {
            albedo = mix(wall, vec3(0.25, 0.3, 0.35), 0.55);
        } else {
            albedo = wall * 0.82;
        }
    } else if (height - y < 0.7) {
        albedo = trim;
        if (height - y > 0.55) ao = 0.8;
    } else {
        highp float fy = y - groundH;
        highp float storey = floor(fy / storeyH);
        highp float sy = fy - storey * storeyH;
        highp float cell = 2.6;
        highp float centre = cell * floor(u / cell + 0.5);
        highp float cu = u - centre;
        bool inFace = abs(centre) + 0.8 < halfW - 0.5;
        if (sy < 0.16) {
            albedo = trim * 0.96;
        } else if (inFace && abs(cu) < 0.62 && sy > 0.8 && sy < 2.45) {
            float h = hash2(vec2(centre, storey) + n.xz * 37.0 + vTone.a * 311.0);
            albedo = glass * (0.85 + 0.35 * h);
            gloss = 1.0;
            if (h > 0.84) {
                albedo = vec3(0.78, 0.64, 0.46);
                gloss = 0.2;
            }
            if (sy > 2.25) ao = 0.7;
        } else if (inFace && abs(cu) < 0.74 && sy > 0.66 && sy <= 0.8) {
            albedo = trim;
        }
    }
    ao *= mix(0.55, 1.0, smoothstep(0.0, 1.8, y));
}

#endif

#ifdef WITH_GROUND
// Asphalt with lane markings and crosswalks on a street grid; concrete off the streets.
void street(inout vec3 albedo, inout float ao) {
    highp vec2 p = vWorld.xz;
    float grain = 0.6 * hash2(p * 4.0) + 0.4 * hash2(p * 0.5);
    vec3 asphalt = vec3(0.29, 0.3, 0.32) * (0.9 + 0.2 * grain);
    highp float pitch = vSurface.y;
    highp float halfA = vSurface.w * vSurface.y;
    albedo = asphalt;
    if (pitch <= 0.0) return;
    highp vec2 q = mod(p - vSurface.z + 0.5 * pitch, pitch) - 0.5 * pitch;
    highp vec2 d = abs(q);
    bool alongX = d.y < halfA;
    bool alongZ = d.x < halfA;
    float mark = 0.0;
    if (alongX && !alongZ) {
        if (d.x > halfA + 0.5 && d.x < halfA + 3.0 && d.y < halfA - 0.35) mark = step(0.5, fract(p.y / 1.2));
        else if (d.x > halfA + 3.6 && d.y < 0.1) mark = step(fract(p.x / 6.0), 0.5);
        ao = mix(0.72, 1.0, smoothstep(0.0, 0.6, halfA - d.y));
    } else if (alongZ && !alongX) {
        if (d.y > halfA + 0.5 && d.y < halfA + 3.0 && d.x < halfA - 0.35) mark = step(0.5, fract(p.x / 1.2));
        else if (d.y > halfA + 3.6 && d.x < 0.1) mark = step(fract(p.y / 6.0), 0.5);
        ao = mix(0.72, 1.0, smoothstep(0.0, 0.6, halfA - d.x));
    } else if (!alongX && !alongZ) {
        albedo = vec3(0.56, 0.55, 0.52) * (0.92 + 0.12 * grain);
    }
    albedo = mix(albedo, vec3(0.84, 0.82, 0.74), 0.9 * mark);
}

#endif

#ifdef WITH_BOXES
// Paving slabs with a kerb of lighter stone; the building's shade on the paving beside it.
void sidewalk(vec3 n, inout vec3 albedo, inout float ao) {
    if (n.y < 0.5) {
        albedo = vec3(0.62, 0.61, 0.58);
        return;
    }
    highp vec2 p = vLocal.xz * vSize.xz;
    highp vec2 d = 0.5 * vSize.xz - abs(p);
    float edge = min(d.x, d.y);
    if (edge < 0.22) {
        albedo = vec3(0.76, 0.75, 0.72);
        return;
    }
    highp vec2 g = abs(fract(vWorld.xz / 1.2) - 0.5);
    float joint = step(0.45, max(g.x, g.y));
    albedo *= (0.93 + 0.1 * hash2(vWorld.xz / 1.2)) * (1.0 - 0.14 * joint);
    ao = mix(0.55, 1.0, smoothstep(0.0, 1.0, vSurface.y - edge));
}

// Courses of stone blocks under a coping.
void wall(vec3 n, inout vec3 albedo, inout float ao) {
    highp float y = (vLocal.y + 0.5) * vSize.y;
    if (n.y > 0.5 || vSize.y - y < 0.25) {
        albedo = mix(albedo, vec3(0.8, 0.78, 0.74), 0.6);
        return;
    }
    highp float u = abs(n.x) > 0.5 ? vWorld.z : vWorld.x;
    highp float row = floor(y / 0.45);
    highp float bu = u / 0.9 + 0.5 * mod(row, 2.0);
    float joint = max(step(0.92, fract(y / 0.45)), step(0.95, fract(bu)));
    albedo *= (0.86 + 0.2 * hash2(vec2(floor(bu), row))) * (1.0 - 0.3 * joint);
    ao = mix(0.6, 1.0, smoothstep(0.0, 1.2, y));
}

#endif

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    int kind = int(vSurface.x + 0.5);
    vec3 albedo = vColor.rgb;
    float alpha = vColor.a;
    float ao = 1.0;
    float gloss = 0.0;
    float edge = 10.0;
#ifdef WITH_BOXES
    if (kind == 1) facade(n, albedo, ao, gloss, edge);
    else if (kind == 3) sidewalk(n, albedo, ao);
    else if (kind == 4) wall(n, albedo, ao);
#endif
#ifdef WITH_GROUND
    if (kind == 2) street(albedo, ao);
    else if (kind == 6) albedo *= 0.82 + 0.3 * (0.6 * hash2(vWorld.xz * 2.0) + 0.4 * hash2(vWorld.xz * 0.25));
#endif
#ifdef WITH_CHARACTERS
    ao = mix(0.72, 1.0, smoothstep(0.0, 0.7, vLocal.y));
#endif

    float sun = max(dot(n, uLightDir), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
    vec3 toEye = normalize(uCameraPos - vWorld);
    float ndv = max(dot(n, toEye), 0.0);
    vec3 c = albedo * (ambient * ao + uLightColor * sun * mix(0.5, 1.0, ao));
    c += gloss * mix(uSkyAmbient, uLightColor, 0.2) * (0.12 + 0.45 * pow(1.0 - ndv, 3.0));
#ifdef WITH_CHARACTERS
    {
        // A dark contour so a crowd's colour reads on light ground and walls; leaders get
        // a bright rim in their own colour instead.
        float grazing = 1.0 - ndv;
        float lead = vSurface.y;
        c *= 1.0 - 0.6 * (1.0 - lead) * smoothstep(0.45, 0.88, grazing);
        c += lead * grazing * grazing * (albedo * 1.1 + 0.35);
        c += (1.0 - lead) * pow(grazing, 3.0) * 0.15 * uSkyAmbient;
    }
#endif
    c = toneMap(c);
#ifdef WITH_BOXES
    if (alpha < 0.999 && kind == 1) {
        // A faded building keeps its outline and the frames of its storeys.
        alpha = max(alpha, 0.8 * (1.0 - smoothstep(0.1, 0.45, edge)));
    }
#endif
    float d = length(vWorld - uCameraPos);
    float fog = clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    oColor = vec4(mix(c, uFogColor, fog * fog), alpha);
}
)";

// Places an instance and prepares what kLitFragment draws patterns from. The lengths of the
// model's first three columns are its scale, so a unit cube scaled by 10, 20, 8 gets that as
// vSize, and vLocal times vSize is in world units. aColor.a sets how far iColor tints a vertex: 0
// keeps the mesh colour, 1 multiplies it fully. The hash uses the instance's floored x and z, so a
// building that stands still keeps its look; adding 65536 keeps moderate negative coordinates
// valid as unsigned. With a hash pick of 4 and iSurface.y of 3, 7 % 6 gives facade 1, sand.
const char* const kStaticVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iSurface;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out highp vec3 vWorld;
out highp vec3 vLocal;
flat out vec4 vSurface;
flat out highp vec3 vSize;
flat out vec4 vTone;
// Facade colours: brick, sand, sage, slate, peach, heather.
const vec3 kFacades[6] = vec3[6](vec3(0.74, 0.42, 0.32), vec3(0.86, 0.77, 0.6), vec3(0.58, 0.68, 0.6),
                                 vec3(0.6, 0.66, 0.74), vec3(0.86, 0.62, 0.48), vec3(0.64, 0.56, 0.66));
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 w = model * vec4(aPosition, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(model) * aNormal;
    vColor = vec4(aColor.rgb * mix(vec3(1.0), iColor.rgb, aColor.a), iColor.a);
    vLocal = aPosition;
    vSize = vec3(length(iModel0.xyz), length(iModel1.xyz), length(iModel2.xyz));
    vSurface = iSurface;
    uvec2 q = uvec2(ivec2(floor(iModel3.xz)) + ivec2(65536));
    uint h = (q.x * 2654435761u) ^ (q.y * 2246822519u);
    h = (h ^ (h >> 13u)) * 3266489917u;
    h = h ^ (h >> 16u);
    vTone = vec4(vColor.rgb, float(h & 1023u) / 1023.0);
    if (int(iSurface.x + 0.5) == 1) {
        vTone.rgb = kFacades[int((h >> 10u) % 6u + uint(max(iSurface.y, 0.0))) % 6] * vColor.rgb;
    }
    gl_Position = uViewProj * w;
}
)";

// Bone matrices come from the animation texture: three texels (the rows of a 3x4 matrix)
// per bone per frame. Two frames of the current clip and two of the clip fading out are
// blended, so a pose costs the CPU nothing.
const char* const kSkinnedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aBone;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iFrames;
layout(location = 10) in vec4 iWeights;
uniform mat4 uViewProj;
uniform sampler2D uAnim;
uniform int uBoneCount;
uniform int uAnimWidth;
out vec3 vNormal;
out vec4 vColor;
out highp vec3 vWorld;
out highp vec3 vLocal;
flat out vec4 vSurface;
flat out highp vec3 vSize;
flat out vec4 vTone;
vec4 texel(int t) { return texelFetch(uAnim, ivec2(t % uAnimWidth, t / uAnimWidth), 0); }
mat4 boneAt(float frame, int bone) {
    int t = (int(frame + 0.5) * uBoneCount + bone) * 3;
    vec4 r0 = texel(t);
    vec4 r1 = texel(t + 1);
    vec4 r2 = texel(t + 2);
    return mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0),
                vec4(r0.z, r1.z, r2.z, 0.0), vec4(r0.w, r1.w, r2.w, 1.0));
}
void main() {
    int bone = int(aBone + 0.5);
    mat4 skin = boneAt(iFrames.x, bone) * (1.0 - iWeights.x) + boneAt(iFrames.y, bone) * iWeights.x;
    if (iWeights.z < 0.999) {
        mat4 prev = boneAt(iFrames.z, bone) * (1.0 - iWeights.y) + boneAt(iFrames.w, bone) * iWeights.y;
        skin = skin * iWeights.z + prev * (1.0 - iWeights.z);
    }
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3) * skin;
    vec4 w = model * vec4(aPosition, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(model) * aNormal;
    vColor = vec4(aColor.rgb * mix(vec3(1.0), iColor.rgb, aColor.a), 1.0);
    vLocal = vec3(0.0, w.y - iModel3.y, 0.0);
    vSurface = vec4(5.0, iWeights.w, 0.0, 0.0);
    vSize = vec3(1.0);
    vTone = vec4(0.0);
    gl_Position = uViewProj * w;
}
)";

// Lays a flat quad on the plane y = uHeight for each iShadow: x and y are the world x and z of the
// centre, z is the radius and w the strength. With iShadow.xyz of 10, 4, 0.5, the corner (1, -1)
// lands at x 10.5 and z 3.5. aCorner goes on unscaled, so kShadowFragment measures the radius in
// units of the quad and one fade fits all sizes. uHeight is shared by the whole draw, so shadows
// at different heights need separate draws.
const char* const kShadowVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 4) in vec4 iShadow;
uniform mat4 uViewProj;
uniform float uHeight;
out vec2 vCorner;
out float vStrength;
void main() {
    vCorner = aCorner;
    vStrength = iShadow.w;
    vec3 p = vec3(iShadow.x + aCorner.x * iShadow.z, uHeight, iShadow.y + aCorner.y * iShadow.z);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Shades a round blob whose alpha is full up to a quarter of the radius and reaches zero at radius
// 1. At r = 0.625, smoothstep gives 0.5, so a strength of 0.6 leaves an alpha of 0.3. The quad's
// corners lie beyond radius 1 and come out fully transparent, which hides the square shape; this
// needs aCorner to run from -1 to 1. The colour is a constant dark blue not multiplied by alpha,
// so blending must weight it by source alpha.
const char* const kShadowFragment = R"(
in vec2 vCorner;
in float vStrength;
layout(location = 0) out vec4 oColor;
void main() {
    float r = length(vCorner);
    float a = vStrength * (1.0 - smoothstep(0.25, 1.0, r));
    oColor = vec4(0.12, 0.13, 0.2, a);
}
)";

// Turns each particle into a quad that faces the camera, by stepping from its centre along the
// camera's right and up axes instead of the world's. iPositionSize.w is the full width: with
// corners from -1 to 1, a size of 2 reaches 1 unit to either side. Both axes must have unit
// length, or the particles grow or shrink with them. The offset is added in world space before
// uViewProj, so distant particles get smaller in a perspective view like the rest of the scene.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 4) in vec4 iPositionSize;
layout(location = 5) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = iColor;
    vec3 p = iPositionSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * (0.5 * iPositionSize.w);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Draws a soft disc with a paler core. Alpha keeps the particle's own value up to r = 0.55 and
// fades to zero at 1, so the quad's corners vanish. White is mixed in by 45% at the centre and not
// at all from r = 0.5 outward: pure red becomes (1, 0.45, 0.45) in the middle and is plain red
// before the fade begins. The whitening leaves alpha alone, so a particle that fades out through
// vColor.a keeps its colours. As with the shadow, the colour is not multiplied by alpha.
const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
layout(location = 0) out vec4 oColor;
void main() {
    float r = length(vCorner);
    float a = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
    vec3 c = mix(vColor.rgb, vec3(1.0), 0.45 * (1.0 - smoothstep(0.0, 0.5, r)));
    oColor = vec4(c, a);
}
)";

// The sky seen through the camera: a gradient from the horizon's haze to the zenith, the sun
// with its glow, a paler band below the horizon. Never pure white.
const char* const kSkyVertex = R"(
layout(location = 0) in vec2 aCorner;
uniform highp mat4 uInvViewProj;
out vec3 vDir;
void main() {
    highp vec4 a = uInvViewProj * vec4(aCorner, -1.0, 1.0);
    highp vec4 b = uInvViewProj * vec4(aCorner, 1.0, 1.0);
    vDir = b.xyz / b.w - a.xyz / a.w;
    gl_Position = vec4(aCorner, 0.9999, 1.0);
}
)";

// Normalises vDir first, because the vertex text sends the far point minus the near point, whose
// length means nothing here. dir.y is then the sine of the height above the horizon: the zenith
// colour is reached at 0.6, about 37 degrees up, and the band below the horizon is complete at
// -0.25. s is the cosine of the angle to the sun, so uSunDir must be a unit vector towards it; the
// disc is full within about 1.4 degrees and gone by 2.1. Clamping s at 0 matters because pow is
// undefined for a negative base.
const char* const kSkyFragment = R"(
in vec3 vDir;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 dir = normalize(vDir);
    vec3 c = mix(uSkyHorizon, uSkyTop, smoothstep(0.0, 0.6, dir.y));
    c = mix(c, uSkyHorizon * vec3(0.9, 0.9, 0.88), 1.0 - smoothstep(-0.25, 0.0, dir.y));
    float s = max(dot(dir, uSunDir), 0.0);
    c += uSunColor * (0.3 * pow(s, 10.0) + 0.6 * smoothstep(0.9993, 0.9997, s));
    oColor = vec4(min(c, vec3(0.97)), 1.0);
}
)";

// Maps positions from screen units to clip space with the origin at the bottom left and y up: on
// an 800 by 600 uScreen, (0, 0) goes to (-1, -1) and (400, 600) to (0, 1). aPosition and uScreen
// must use the same unit, and neither side of uScreen may be zero, since it divides. Each vertex
// gets depth 0, so depth can't tell which element lies in front; the order of drawing has to
// decide.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Multiplies the texel by the vertex colour, alpha included, which is how one grey sprite serves
// many tints. A texel of brightness 0.78 under a red of 0.5 gives 0.39, so shading painted into
// the sprite survives the tint. An opaque white texel gives back vColor itself, so plain
// rectangles need no second program. When both factors carry plain alpha, so does the result, and
// blending must multiply by source alpha.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = texture(uTexture, vUv) * vColor;
}
)";

}  // namespace engine::gfx::shaders
