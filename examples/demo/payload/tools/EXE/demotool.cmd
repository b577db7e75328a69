@echo The demo tool.
