// One slot of the shader table: what a draw binds with a single shader-pair record.
#pragma once

class qzVertexShader;
class qzPixelShader;

struct qzShaderPair {
    qzVertexShader* vertexShader = nullptr;
    qzPixelShader* pixelShader = nullptr;
};
