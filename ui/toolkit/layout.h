// The frame's layout of a whole tree: the passes of Element run from the root in their order.
#pragma once

class Element;

// measureContent, resolveSize, positionChildren, alignLines, applyScroll(0) and
// computeContentBounds on `root`, each recursing through the tree. The editor runs it every
// frame after `beforeDraw`. [main, scene held shared]
void layoutTree(Element& root);
