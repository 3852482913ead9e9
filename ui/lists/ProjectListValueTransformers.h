#pragma once

class ValueTransformerRegistry;

// The value transformers of the project area, by the names its views bind them with:
// "CounterFirstQuadrantTransformer" (a collection to the text of its element count) and
// "IncomingImageTransformer" (a number to the incoming-projects picture, red when not 0).
class ProjectListValueTransformers
{
public:
    ProjectListValueTransformers() = delete;

    static void registerAll(ValueTransformerRegistry& registry);
};
