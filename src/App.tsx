import { RouterProvider, type RouterProviderProps } from 'react-router-dom';

interface AppProps {
  router: RouterProviderProps['router'];
}

export function App({ router }: AppProps) {
  return (
    <div className="app">
      <RouterProvider router={router} future={{ v7_startTransition: true }} />
    </div>
  );
}
