// Defines one zero-initialised global with external linkage, and nothing else.
int qzToolsPlaceholder;
