#include "engine/gfx/Shaders.h"

namespace engine::gfx::shaders {

// Hemisphere ambient plus one directional light, a soft rim and distance fog to the sky.
const char* const kLitFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uCameraPos;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float diffuse = max(dot(n, uLightDir), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
    vec3 toEye = normalize(uCameraPos - vWorld);
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0) * 0.12;
    vec3 c = vColor.rgb * (ambient + uLightColor * diffuse) + vec3(rim);
    float d = length(vWorld - uCameraPos);
    float fog = clamp((d - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    oColor = vec4(mix(c, uFogColor, fog * fog), vColor.a);
}
)";

const char* const kStaticVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 w = model * vec4(aPosition, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(model) * aNormal;
    vColor = vec4(aColor.rgb * mix(vec3(1.0), iColor.rgb, aColor.a), iColor.a);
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
out vec3 vWorld;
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
    gl_Position = uViewProj * w;
}
)";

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

const char* const kSkyVertex = R"(
layout(location = 0) in vec2 aCorner;
out float vHeight;
void main() {
    vHeight = aCorner.y * 0.5 + 0.5;
    gl_Position = vec4(aCorner, 0.9999, 1.0);
}
)";

const char* const kSkyFragment = R"(
in float vHeight;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
layout(location = 0) out vec4 oColor;
void main() {
    oColor = vec4(mix(uSkyHorizon, uSkyTop, smoothstep(0.0, 1.0, vHeight)), 1.0);
}
)";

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
