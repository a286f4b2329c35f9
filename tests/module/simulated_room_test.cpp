// Placeholder: the simulated room through the built plug-in.
