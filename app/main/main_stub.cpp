namespace lw { void LoamwickAppAnchor() {} }
