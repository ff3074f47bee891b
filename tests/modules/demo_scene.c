/* The demo scene, drawn as a game would: textured static meshes lit by the
 * light services under the brightness curve, a skinned mesh in mid-pose, a
 * pool with its water tint and reflection, a tinted water surface and a fog
 * layer, the far-plane background, camera-facing sprites, a line of 2-D text
 * from the start-up font and a movie playing in a corner. Included by
 * test_module.c, whose helpers it uses; the data it reads is written at build
 * time by make_demo_data.py. Every quad but the pool faces the camera (so its
 * fog is even), and tests/integration/test_renderer.py works out the colour
 * of each element from where it is placed here. */

#define SLOT_SET_SHADER_ARRAYS 67
#define SLOT_CAPTURE_SHADOW_MATRIX 60
#define DEMO_PAGE 8100
#define DEMO_BRIGHTNESS 5
#define DEMO_FRAMES 12
/* The movie (4 s) is updated for this long, then its last frame stays shown:
 * slow frames under a loaded software renderer cannot outlast it. */
#define DEMO_MOVIE_MS 1500

static const uint8_t DEMO_SKY[4] = {61, 111, 171, 255}; /* odd, as a one-colour BC7 block needs */
static const uint8_t DEMO_TEXT_COLOUR[4] = {110, 120, 40, 255};
static const char DEMO_TEXT[] = "VESK123 \x7f";

typedef void (*ShaderArraysFn)(const float*, const float*, const float*);

/* Two static quads (format 1, draw type 55) sampling the demo page in layer 1
 * of the page slot, each lit by a light of the light services
 * DEMO_LIGHT_DISTANCE units in front of it; their vertex light is 0, their
 * vertex colour a dim grey. */
#define DEMO_LIGHT_DISTANCE 500.0f
static const float DEMO_STATIC[2][3] = {{-5000, -2250, 4000}, {-3000, -2250, 4000}};
static const float DEMO_LIGHT_COLOURS[2][3] = {{2.0f, 1.6f, 1.0f}, {0.6f, 1.2f, 2.0f}};

static void demoStaticQuad(uint8_t* ctx, const float c[3], float s) {
    StaticVertex v[4];
    const float len = sqrtf(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    memset(v, 0, sizeof v);
    for (int i = 0; i < 4; ++i) {
        float p[3];
        corner(i, s, c, p);
        for (int k = 0; k < 3; ++k) {
            v[i].coord[k] = (int16_t)lrintf(p[k]);
            /* Facing the camera: stored around 127. */
            v[i].normal[k] = (uint8_t)lrintf(127.0f - 127.0f * c[k] / len);
        }
        v[i].normal[3] = 1; /* layer */
        v[i].light[3] = i == 1 || i == 2 ? 191 : 0; /* u: 0 .. 0.75 */
        v[i].color[3] = i >= 2 ? 191 : 0;           /* v */
        memset(v[i].color, 40, 3);
    }
    drawQuadMesh(ctx, v, 1, 20);
}

static void demoLights(uint8_t* ctx) {
    float positions[4][4], colours[4][4], ambient[6][4];
    memset(positions, 0, sizeof positions);
    memset(colours, 0, sizeof colours);
    memset(ambient, 0, sizeof ambient);
    positions[0][1] = -1; /* light 0: a direction, unlit (vertex light 0) */
    for (int q = 0; q < 2; ++q) {
        const float* c = DEMO_STATIC[q];
        const float len = sqrtf(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (int k = 0; k < 3; ++k) {
            positions[1 + q][k] = c[k] * (1.0f - DEMO_LIGHT_DISTANCE / len);
            colours[1 + q][k] = DEMO_LIGHT_COLOURS[q][k];
        }
        positions[1 + q][3] = 1;
    }
    ((ShaderArraysFn)slot(ctx, SLOT_SET_SHADER_ARRAYS))(&positions[0][0], &colours[0][0], &ambient[0][0]);
}

/* A skinned mesh of three quads: the body on joint 3, the left arm on joint 5
 * and the right arm between joints 9 and 12 (weights 192 and 63), which hold
 * it at 1.2 and 0.8 times its distance: a pose halfway between the two. */
static const float DEMO_BODY[3] = {0, -3600, 8000}, DEMO_LEFT_ARM[3] = {-2400, -3000, 8000},
                   DEMO_RIGHT_ARM[3] = {2400, -3000, 8000};

static void demoSkinnedMesh(uint8_t* ctx) {
    static const uint32_t pattern[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    static uint8_t blob[8 + 36 * 4 + 12 * 28];
    const int32_t counts[2] = {36, 12};
    const uint8_t joints[3][2] = {{3, 3}, {5, 5}, {9, 12}};
    const uint8_t weights[3][2] = {{255, 0}, {255, 0}, {192, 63}};
    uint32_t indices[36];
    memcpy(blob, counts, 8);
    for (int q = 0; q < 3; ++q)
        for (int i = 0; i < 12; ++i) indices[12 * q + i] = pattern[i] + 4 * (uint32_t)q;
    memcpy(blob + 8, indices, sizeof indices);
    for (int q = 0; q < 3; ++q)
        for (int i = 0; i < 4; ++i) {
            SkinVertex v;
            skinCorner(&v, i, joints[q], weights[q], 2);
            memcpy(blob + 8 + sizeof indices + 28 * (4 * q + i), &v, 28);
        }
    setJoint(meshJoints, 3, DEMO_BODY, 1.0f);
    setJoint(meshJoints, 5, DEMO_LEFT_ARM, 1.0f);
    setJoint(meshJoints, 9, DEMO_RIGHT_ARM, 1.2f);
    setJoint(meshJoints, 12, DEMO_RIGHT_ARM, 0.8f);
    ((FloatsFn)slot(ctx, SLOT_SET_SHADER_ARRAY))(meshJoints);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(13, NULL, 0);
    void* mesh = ((CreateMeshFn)slot(ctx, SLOT_CREATE_MESH))(blob, 2, 4);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(mesh, 0, 36);
    ((DestroyMeshFn)slot(ctx, SLOT_DESTROY_MESH))(mesh);
}

static const float DEMO_WATER[3] = {-2000, 1000, 3000}, DEMO_WATER_FOG[3] = {2000, 3000, 9000};

/* A pool below the camera: a level quad of water whose texture coordinates
 * 0..8 take the noise volume's ripples across it once. Its reflection colours,
 * by the direction a reflected ray leaves in: right, left, down, up, away, and
 * (the alphas of the first three) towards the camera. */
static const float DEMO_POOL_Y = 1000, DEMO_POOL_X = 600, DEMO_POOL_NEAR = 1200, DEMO_POOL_FAR = 2000;
static const uint8_t DEMO_POOL_COLOURS[5][4] = {
    {170, 80, 30, 30}, {30, 130, 60, 60}, {140, 20, 140, 90}, {70, 90, 120, 0}, {100, 90, 70, 0}};

static void demoPool(uint8_t* ctx) {
    static const float xs[4] = {-1, 1, 1, -1};
    WaterVertex v[4];
    memset(v, 0, sizeof v);
    for (int i = 0; i < 4; ++i) {
        v[i].coord[0] = xs[i] * DEMO_POOL_X;
        v[i].coord[1] = DEMO_POOL_Y;
        v[i].coord[2] = i < 2 ? DEMO_POOL_NEAR : DEMO_POOL_FAR;
        v[i].texCoord[0] = xs[i] > 0 ? 8 : 0;
        v[i].texCoord[1] = i < 2 ? 0 : 8;
        memcpy(v[i].colours, DEMO_POOL_COLOURS, sizeof v[i].colours);
    }
    /* Its upper side is the front: corners clockwise on the screen. First the
     * tint of what lies under the water (blend 4 multiplies), then the
     * reflection on top (its alpha is 0, so blend 1 adds it). */
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(57, NULL, 4);
    drawQuadMeshIndices(ctx, v, 3, 40, 6, 6);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(56, NULL, 1);
    drawQuadMeshIndices(ctx, v, 3, 40, 6, 6);
}

static void demoWater(uint8_t* ctx) {
    const float white[4] = {1, 1, 1, 1}, orange[4] = {1.0f, 0.5f, 0.25f, 1};
    demoPool(ctx);
    waterQuad(ctx, 57, DEMO_WATER, 300);
    ((FloatsFn)slot(ctx, SLOT_SET_SHADER_COLOR))(orange);
    ((SetIntFn)slot(ctx, SLOT_SET_SHADER_SCALAR))(5000); /* water level below the camera */
    waterQuad(ctx, 58, DEMO_WATER_FOG, 900);
    ((FloatsFn)slot(ctx, SLOT_SET_SHADER_COLOR))(white);
    ((SetIntFn)slot(ctx, SLOT_SET_SHADER_SCALAR))(0);
}

/* One line of text from the running game's first classic font (slot 5), in
 * cells of 16 pixels from the font page's 16 x 16 grid, at (x, y) top-down. */
static void demoText(uint8_t* ctx, float x, float y) {
    static const int FONT_LAYERS[3] = {0, 10, 19};
    const int n = (int)strlen(DEMO_TEXT);
    Vertex0 v[4 * 16];
    uint32_t indices[6 * 16];
    memset(v, 0, sizeof v);
    for (int k = 0; k < n && k < 16; ++k) {
        const int code = (uint8_t)DEMO_TEXT[k];
        const int16_t u = (int16_t)(16 * (code % 16)), w = (int16_t)(16 * (code / 16));
        quad(&v[4 * k], x + 16.0f * k, y, x + 16.0f * (k + 1), y + 16, 0, DEMO_TEXT_COLOUR, 1);
        const int16_t uv[4][2] = {{u, w}, {u + 16, w}, {u + 16, w + 16}, {u, w + 16}};
        for (int i = 0; i < 4; ++i) {
            v[4 * k + i].extra[0] = (uint8_t)FONT_LAYERS[GAME_INDEX];
            v[4 * k + i].texCoord[0] = uv[i][0];
            v[4 * k + i].texCoord[1] = uv[i][1];
        }
        static const uint32_t pattern[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) indices[6 * k + i] = pattern[i] + 4 * (uint32_t)k;
    }
    /* Blend 1: the glyphs' transparent texels leave the scene as it was. */
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(71, NULL, 1);
    ((UploadFn)slot(ctx, SLOT_UPLOAD_DYNAMIC_GEOMETRY))(indices, 6 * (uint32_t)n, v, 4 * (uint32_t)n);
    ((DrawFn)slot(ctx, SLOT_DRAW_INDEXED))(NULL, 0, 6 * (uint32_t)n);
}

/* One frame of the scene; the movie, while it plays, in the bottom-right
 * third of the window. */
static void demoFrame(uint8_t* ctx, int w, int h, int moviePlaying) {
    const float white[4] = {1, 1, 1, 1};
    int32_t brightness, demoBrightness = DEMO_BRIGHTNESS;
    beginPerspectiveFrame(ctx, w, h, 100000.0f);
    /* A defined shadow matrix: the static program looks the room's shadow up
     * even where the light it shadows is 0. */
    ((SetIntFn)slot(ctx, SLOT_CAPTURE_SHADOW_MATRIX))(0);
    ((SetIntFn)slot(ctx, SLOT_SET_SHADER_SCALAR))(0);
    ((FloatsFn)slot(ctx, SLOT_SET_SHADER_COLOR))(white);

    demoSkinnedMesh(ctx);
    /* The static meshes under the brightness setting 5. */
    memcpy(&brightness, ctx + SETTINGS_OFFSET + SETTINGS_BRIGHTNESS, 4);
    memcpy(ctx + SETTINGS_OFFSET + SETTINGS_BRIGHTNESS, &demoBrightness, 4);
    demoLights(ctx);
    ((SelectFn)slot(ctx, SLOT_SELECT_DRAW_MODE))(55, NULL, 0);
    for (int q = 0; q < 2; ++q) demoStaticQuad(ctx, DEMO_STATIC[q], 800);
    memcpy(ctx + SETTINGS_OFFSET + SETTINGS_BRIGHTNESS, &brightness, 4);
    drawBackground(ctx, 2); /* the sky colour */
    demoWater(ctx);
    drawSprites(ctx, (const float[2]){300, 450});

    ((OrthoFn)slot(ctx, SLOT_SET_ORTHO))(0, (float)w, (float)h, 0, -1, 1);
    ((VoidFn)slot(ctx, SLOT_USE_ORTHO_PROJECTION))();
    demoText(ctx, 16, (float)h - 40);
    if (moviePlaying) {
        ((RectFn)slot(ctx, SLOT_SET_VIEWPORT))(w - w / 3 - 8, 8, w / 3, h / 3);
        ((VoidFn)slot(ctx, SLOT_DRAW_MOVIE))();
        ((RectFn)slot(ctx, SLOT_SET_VIEWPORT))(0, 0, w, h);
    }
}

/* The scene for DEMO_FRAMES frames with the movie playing, the first game
 * showing the classic movie and the others the Theora one. With VESK_HOLD
 * set the last frame of the first two games stays until the test says so. */
__attribute__((unused)) static void demoScene(uint8_t* ctx) {
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    const int w = vp[2], h = vp[3];
    static const uint16_t pages[1] = {DEMO_PAGE};
    uint32_t flags;
    memcpy(&flags, ctx + FLAGS_WORD, 4);
    setHdMode(ctx, GAME_INDEX != 0);
    ((LoadPagesFn)slot(ctx, SLOT_LOAD_TEXTURE_PAGES))(NULL, pages, 1);
    fillBc7Layer(ctx, 3, 512, 6, 0, MESH_TEXEL);
    fillBc7Layer(ctx, 3, 512, 6, 2, DEMO_SKY);
    ((TicksFn)slot(ctx, SLOT_GET_TICKS))(NULL);
    int playing = ((OpenMovieFn)slot(ctx, SLOT_OPEN_MOVIE))("FMV\\DEMO.FMV");
    const DWORD start = GetTickCount();
    logLine("demo size %d %d movie=%d", w, h, playing);
    for (int frame = 0; frame < DEMO_FRAMES; ++frame) {
        ((VoidFn)slot(ctx, SLOT_PUMP_MESSAGES))();
        if (playing && (frame == 0 || GetTickCount() - start < DEMO_MOVIE_MS))
            playing = ((IntFn)slot(ctx, SLOT_UPDATE_MOVIE))();
        demoFrame(ctx, w, h, playing);
        if (frame == DEMO_FRAMES - 1) {
            logLine("demo movie=%d", playing);
            logPoints();
        }
        ((IntFn)slot(ctx, SLOT_PRESENT_FRAME))();
    }
    ((VoidFn)slot(ctx, SLOT_CLOSE_MOVIE))();
    /* The presentation as it was: the demo's sounds follow it. */
    setHdMode(ctx, (flags & FLAG_HD_MODE) != 0);
    if (getenv("VESK_HOLD") && GAME_INDEX < 2) {
        logLine("presented module=%d", GAME_INDEX);
        waitForTest(ctx);
    }
}
